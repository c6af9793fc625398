#include "tools/zentraphine/DemoMaker.h"

#include "tools/zentraphine/AtomicFileWriter.h"
#include "tools/zentraphine/ToolError.h"

#include "engine/shaping/EnvelopeSettings.h"
#include "engine/shaping/FilterSettings.h"
#include "engine/shaping/LfoSettings.h"
#include "engine/zone/ModMatrix.h"
#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/wave/WaveFile.h"
#include "engine/zone/Zone.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace ZentraphineTool
{

namespace
{
    constexpr double twoPi = 6.283185307179586;
    constexpr int bitsPerSample = 16;
    constexpr std::int32_t padRootKey = 57;        // A2 in the editor's numbering: 220 Hz
    constexpr int padPeriodFrames = 218;            // 48000 / 218 = 220.18 Hz, a whole number of frames per cycle
    constexpr int padLoopPeriods = 44;
    constexpr int padLeadInPeriods = 8;
    constexpr std::int32_t kickKey = 36;
    constexpr std::int32_t hiHatKey = 42;
    constexpr int ticksPerQuarter = 480;

    std::int16_t toPcm16 (float value)
    {
        return static_cast<std::int16_t> (std::lround (std::clamp (value, -1.0f, 1.0f) * 32767.0f));
    }

    /** A fixed pseudo-random sequence for the hi-hat's noise (not rand(): the
        engine's own random numbers must not be disturbed). */
    class NoiseSource
    {
    public:
        float next() noexcept
        {
            state = state * 1664525u + 1013904223u;
            return static_cast<float> (static_cast<std::int32_t> (state)) / 2147483648.0f;
        }

    private:
        std::uint32_t state = 0x2545F491u;
    };

    /** Knob value for an envelope segment of the given seconds (time = 10 knob²). */
    double envelopeKnob (double seconds)
    {
        return std::sqrt (seconds / 10.0);
    }
}

std::unique_ptr<SamplerEngine::WaveFile> DemoMaker::Sample::toWave() const
{
    const auto numChannels = channels.size();
    const auto numFrames = channels.front().size();
    std::vector<std::uint8_t> data;
    data.reserve (numFrames * numChannels * 2);
    for (std::size_t frame = 0; frame < numFrames; ++frame)
        for (const auto& channel : channels)
        {
            const auto value = static_cast<std::uint16_t> (toPcm16 (channel[frame]));
            data.push_back (static_cast<std::uint8_t> (value & 0xFF));
            data.push_back (static_cast<std::uint8_t> (value >> 8));
        }

    return std::make_unique<SamplerEngine::WaveFile> (static_cast<std::uint16_t> (numChannels), waveSampleRate,
                                                      static_cast<std::uint16_t> (bitsPerSample),
                                                      static_cast<std::uint32_t> (numFrames), std::move (data),
                                                      loopStart, loopEnd, looped);
}

DemoMaker::Sample DemoMaker::makePadTone()
{
    // Odd and even harmonics with falling weights; the two sides differ in the
    // phases of their harmonics, which gives width without breaking the loop.
    const int frames = padPeriodFrames * (padLeadInPeriods + padLoopPeriods);
    std::vector<std::vector<float>> channels (2, std::vector<float> (static_cast<std::size_t> (frames)));
    for (int side = 0; side < 2; ++side)
        for (int frame = 0; frame < frames; ++frame)
        {
            const double phase = twoPi * frame / padPeriodFrames;
            double value = 0.0;
            for (int harmonic = 1; harmonic <= 9; ++harmonic)
                value += std::sin (harmonic * phase + side * harmonic * 0.7) / (harmonic * 1.3);
            channels[static_cast<std::size_t> (side)][static_cast<std::size_t> (frame)] = static_cast<float> (0.3 * value);
        }

    const std::int64_t loopStart = padPeriodFrames * padLeadInPeriods;
    return { "DemoPad", std::move (channels), loopStart, frames - 1, true };
}

DemoMaker::Sample DemoMaker::makeKick()
{
    // A sine falling from 150 Hz to 45 Hz under a fast decay, with a click at the start.
    const int frames = static_cast<int> (0.35 * waveSampleRate);
    std::vector<float> kick (static_cast<std::size_t> (frames));
    double phase = 0.0;
    for (int frame = 0; frame < frames; ++frame)
    {
        const double t = static_cast<double> (frame) / waveSampleRate;
        const double frequency = 45.0 + 105.0 * std::exp (-t * 30.0);
        phase += twoPi * frequency / waveSampleRate;
        const double click = frame < 48 ? 0.3 * (1.0 - frame / 48.0) : 0.0;
        kick[static_cast<std::size_t> (frame)] = static_cast<float> (0.9 * std::sin (phase) * std::exp (-t * 9.0) + click);
    }
    return { "DemoKick", { std::move (kick) }, 0, frames - 1, false };
}

DemoMaker::Sample DemoMaker::makeHiHat()
{
    // Noise, differentiated twice (a steep high-pass) under a short decay.
    const int frames = static_cast<int> (0.09 * waveSampleRate);
    std::vector<float> hat (static_cast<std::size_t> (frames));
    NoiseSource noise;
    float previous = 0.0f, previousDifference = 0.0f;
    for (int frame = 0; frame < frames; ++frame)
    {
        const float white = noise.next();
        const float difference = white - previous;
        const float secondDifference = difference - previousDifference;
        previous = white;
        previousDifference = difference;
        const double t = static_cast<double> (frame) / waveSampleRate;
        hat[static_cast<std::size_t> (frame)] = static_cast<float> (0.25 * secondDifference * std::exp (-t * 45.0));
    }
    return { "DemoHat", { std::move (hat) }, 0, frames - 1, false };
}

std::unique_ptr<SamplerEngine::Multi> DemoMaker::makeMulti()
{
    using namespace SamplerEngine;
    auto multi = std::make_unique<Multi>();

    auto pads = std::make_unique<Part> (padChannel - 1, nullptr);
    {
        const auto sample = makePadTone();
        auto zone = std::make_unique<Zone> (sample.name, sample.toWave(), padRootKey, padRootKey, 0);
        zone->setMinNote (24);
        zone->setMaxNote (96);
        zone->setPlayMode (PlayMode::Loop);
        zone->setGain (0.4f);
        zone->getAEG()->setAttack (envelopeKnob (0.15));
        zone->getAEG()->setDecay (envelopeKnob (1.0));
        zone->getAEG()->setSustain (0.7);
        zone->getAEG()->setRelease (envelopeKnob (0.6));
        zone->getFilter()->setType (FilterType::LowPass);
        zone->getFilter()->setCutoff (0.12);
        zone->getFilter()->setResonance (0.35);
        zone->getLfo (0)->setWaveform (LfoWaveform::Sine);
        zone->getLfo (0)->setFrequency (0.25);
        auto* sweep = zone->getModMatrix()->getSlot (0);
        sweep->setEnabled (true);
        sweep->setSource (ModSource::LFO1);
        sweep->setDestination (ModDestination::FilterCutoff);
        sweep->setAmount (0.6);
        pads->addZone (std::move (zone));
    }
    multi->setPart (padChannel - 1, std::move (pads));

    auto drums = std::make_unique<Part> (drumChannel - 1, nullptr);
    struct Hit
    {
        Sample sample;
        std::int32_t key;
        float pan;
        float gain;
    };
    // Shot plays at full level: the zone gains leave headroom for the mix.
    const Hit hits[] = { { makeKick(), kickKey, 0.0f, 0.45f }, { makeHiHat(), hiHatKey, 0.3f, 0.6f } };
    for (const auto& [sample, key, pan, gain] : hits)
    {
        auto zone = std::make_unique<Zone> (sample.name, sample.toWave(), key, key, 0);
        zone->setPlayMode (PlayMode::Shot);
        zone->setGain (gain);
        zone->setOutputBus (1);
        zone->setPan (pan);
        drums->addZone (std::move (zone));
    }
    multi->setPart (drumChannel - 1, std::move (drums));
    return multi;
}

juce::MidiFile DemoMaker::makeSong (int bars, double tempoBpm)
{
    constexpr int beatsPerBar = 4;
    const int barTicks = beatsPerBar * ticksPerQuarter;

    juce::MidiMessageSequence tempoTrack, padTrack, drumTrack;
    tempoTrack.addEvent (juce::MidiMessage::timeSignatureMetaEvent (beatsPerBar, 4), 0);
    tempoTrack.addEvent (juce::MidiMessage::tempoMetaEvent (static_cast<int> (60000000.0 / tempoBpm)), 0);
    // Half-way through (on a beat), the song moves a little faster.
    tempoTrack.addEvent (juce::MidiMessage::tempoMetaEvent (static_cast<int> (60000000.0 / (tempoBpm * 1.25))),
                         bars * beatsPerBar / 2 * ticksPerQuarter);

    // A minor, F major, C major, G major, round and round; roots around the pad's root key.
    static constexpr int chords[4][3] = { { 57, 60, 64 }, { 53, 57, 60 }, { 48, 52, 55 }, { 55, 59, 62 } };
    for (int bar = 0; bar < bars; ++bar)
    {
        const int start = bar * barTicks;
        for (const int note : chords[bar % 4])
        {
            padTrack.addEvent (juce::MidiMessage::noteOn (padChannel, note, static_cast<juce::uint8> (90)), start);
            padTrack.addEvent (juce::MidiMessage::noteOff (padChannel, note), start + barTicks - ticksPerQuarter / 4);
        }

        for (int eighth = 0; eighth < 2 * beatsPerBar; ++eighth)
        {
            const int at = start + eighth * ticksPerQuarter / 2;
            if (eighth % 4 == 0)
                drumTrack.addEvent (juce::MidiMessage::noteOn (drumChannel, kickKey, static_cast<juce::uint8> (120)), at);
            drumTrack.addEvent (juce::MidiMessage::noteOn (drumChannel, hiHatKey, static_cast<juce::uint8> (eighth % 2 == 0 ? 100 : 70)), at);
            if (eighth % 4 == 0)
                drumTrack.addEvent (juce::MidiMessage::noteOff (drumChannel, kickKey), at + ticksPerQuarter / 4);
            drumTrack.addEvent (juce::MidiMessage::noteOff (drumChannel, hiHatKey), at + ticksPerQuarter / 4);
        }
    }

    const int end = bars * barTicks;
    for (auto* track : { &tempoTrack, &padTrack, &drumTrack })
    {
        track->addEvent (juce::MidiMessage::endOfTrack(), end);
        track->sort();
    }

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (tempoTrack);
    file.addTrack (padTrack);
    file.addTrack (drumTrack);
    return file;
}

void DemoMaker::writeWaves (const juce::File& folder)
{
    for (auto* make : { &makePadTone, &makeKick, &makeHiHat })
    {
        const auto sample = make();
        const auto target = folder.getChildFile (juce::String (sample.name) + ".wav");
        const auto path = target.getFullPathName().toStdString();

        juce::StringPairArray metadata;
        if (sample.looped)
        {
            // The sampler chunk stores the loop's last frame; the wave's loop end
            // is the frame after it, where voices wrap.
            metadata.set ("NumSampleLoops", "1");
            metadata.set ("Loop0Start", juce::String (sample.loopStart));
            metadata.set ("Loop0End", juce::String (sample.loopEnd - 1));
            metadata.set ("MidiUnityNote", juce::String (padRootKey));
        }

        const int channels = static_cast<int> (sample.channels.size());
        std::vector<const float*> pointers;
        for (const auto& channel : sample.channels)
            pointers.push_back (channel.data());

        AtomicFileWriter file (target);
        auto stream = file.openStream();
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), waveSampleRate,
                                                                                 static_cast<unsigned int> (channels),
                                                                                 bitsPerSample, metadata, 0));
        if (writer == nullptr)
            throw ToolError::aboutFile (path, "cannot be written (the WAV writer refused it)");
        stream.release();
        if (! writer->writeFromFloatArrays (pointers.data(), channels, sample.getNumFrames()))
            throw ToolError::aboutFile (path, "cannot be written");
        writer.reset();
        file.commit();
    }
}

} // namespace ZentraphineTool
