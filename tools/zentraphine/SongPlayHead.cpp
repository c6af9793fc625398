#include "tools/zentraphine/SongPlayHead.h"

namespace ZentraphineTool
{

SongPlayHead::SongPlayHead (const TempoMap& map, double rate) : tempoMap (map), sampleRate (rate)
{
}

juce::Optional<juce::AudioPlayHead::PositionInfo> SongPlayHead::getPosition() const
{
    const double seconds = static_cast<double> (position) / sampleRate;
    const auto metre = tempoMap.getTimeSignatureAt (seconds);

    PositionInfo info;
    info.setIsPlaying (true);
    info.setTimeInSamples (position);
    info.setTimeInSeconds (seconds);
    info.setBpm (tempoMap.getBpmAt (seconds));
    info.setPpqPosition (tempoMap.getPpqAt (seconds));
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { metre.numerator, metre.denominator });
    return info;
}

} // namespace ZentraphineTool
