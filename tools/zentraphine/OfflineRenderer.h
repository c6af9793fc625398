#pragma once

#include "tools/zentraphine/LevelMeter.h"
#include "tools/zentraphine/MidiSong.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace SamplerEngine
{
class Multi;
}

namespace ZentraphineTool
{

class RenderSink;

/** Plays a song through the instrument's real PluginProcessor, block by
    block, the way a host does: the processor is prepared at the render's rate
    and block size, every block gets the song's MIDI events that fall into it
    and a play head with the song's tempo at the block's start, and the
    processor's sixteen output channels go to the sink.

    Every event acts at its own sample, the song's last ones too: they lie at
    the song's end, where the last song block stops, and open the tail. After
    the song's end the render goes on, in blocks, until every voice of every
    part has ended, but for at most the tail limit; it ends with the last
    sample that sounds (or at the limit, when voices still play there).

    The engine draws its random numbers from the C library's rand(), never
    seeded, so a render is repeatable when it is the first in its process. */
class OfflineRenderer
{
public:
    static constexpr int numBuses = 8;

    struct Settings
    {
        double sampleRate = 48000.0;
        int blockSize = 512;
        double tailMaxSeconds = 30.0;
        int threads = 1;                // render threads, the caller's included: the same bits for every count
    };

    struct Result
    {
        std::int64_t songSamples = 0;
        std::int64_t totalSamples = 0;
        bool tailCut = false;           // voices still sounded when the tail limit was reached
        std::size_t peakVoices = 0;
        double wallSeconds = 0.0;
        std::array<LevelMeter, numBuses> buses;
        LevelMeter mix;

        double getSeconds (double sampleRate) const noexcept { return static_cast<double> (totalSamples) / sampleRate; }
        double getSpeed (double sampleRate) const noexcept;
    };

    /** Called between blocks: samples rendered, samples of the song, in the tail. */
    using ProgressCallback = std::function<void (std::int64_t done, std::int64_t songSamples, bool inTail)>;

    OfflineRenderer (std::unique_ptr<SamplerEngine::Multi> multi, const MidiSong& song, Settings settings);
    ~OfflineRenderer();

    Result render (RenderSink& sink, const ProgressCallback& progress = {});

private:
    void meter (const juce::AudioBuffer<float>& block, int numSamples, Result& result);
    /** Meters and writes samples start … start + numSamples - 1 of the block. */
    void emit (juce::AudioBuffer<float>& block, int start, int numSamples, RenderSink& sink, Result& result);

    std::unique_ptr<SamplerEngine::Multi> multi;
    const MidiSong& song;
    Settings settings;
    juce::AudioBuffer<float> mix;
};

} // namespace ZentraphineTool
