#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace SamplerEngine
{
class Multi;
class WaveFile;
}

namespace ZentraphineTool
{

/** The demo instrument and song, made from nothing but arithmetic: a looped
    pad tone with a filter swept by an LFO on part 1 (Output 1), and a kick
    and a hi-hat on part 10 (Output 2), plus a MIDI song that plays them.
    Every number comes from fixed formulas (the noise from a fixed linear
    congruential sequence), so the demo is the same on every build. */
class DemoMaker
{
public:
    static constexpr std::uint32_t waveSampleRate = 48000;
    static constexpr int drumChannel = 10;
    static constexpr int padChannel = 1;

    /** A synthesised sample: float channels, and its loop when it has one. */
    struct Sample
    {
        const char* name;
        std::vector<std::vector<float>> channels;
        std::int64_t loopStart = 0;
        std::int64_t loopEnd = 0;
        bool looped = false;

        /** The sample as 16-bit PCM, the way the instrument stores a wave. */
        std::unique_ptr<SamplerEngine::WaveFile> toWave() const;
        int getNumFrames() const noexcept { return static_cast<int> (channels.front().size()); }
    };

    static Sample makePadTone();
    static Sample makeKick();
    static Sample makeHiHat();

    /** The demo multi with its three zones. */
    static std::unique_ptr<SamplerEngine::Multi> makeMulti();

    /** The demo song: bars of 4/4 at the tempo, pad chords and a drum pattern,
        as a format 1 file with a tempo track. Half-way through the tempo rises
        by a quarter, which exercises the tempo map. */
    static juce::MidiFile makeSong (int bars, double tempoBpm);

    /** The same samples as WAV files (16-bit, with their loop), via JUCE's writer. */
    static void writeWaves (const juce::File& folder);
};

} // namespace ZentraphineTool
