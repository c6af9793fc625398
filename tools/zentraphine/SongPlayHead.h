#pragma once

#include "tools/zentraphine/TempoMap.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace ZentraphineTool
{

/** The transport of an offline render as a host would report it: playing,
    at the current block's start, with the tempo and metre of the song's tempo
    map at that moment. The renderer moves it before every block. */
class SongPlayHead : public juce::AudioPlayHead
{
public:
    SongPlayHead (const TempoMap& tempoMap, double sampleRate);

    void setPosition (std::int64_t samplePosition) noexcept { position = samplePosition; }

    juce::Optional<PositionInfo> getPosition() const override;

private:
    const TempoMap& tempoMap;
    double sampleRate;
    std::int64_t position = 0;
};

} // namespace ZentraphineTool
