#include "tools/zentraphine/OfflineRenderer.h"

#include "tools/zentraphine/RenderSink.h"
#include "tools/zentraphine/SongPlayHead.h"

#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "plugin/PluginProcessor.h"

#include <cmath>

namespace ZentraphineTool
{

namespace
{
    std::int64_t toSamples (double seconds, double sampleRate)
    {
        return static_cast<std::int64_t> (std::floor (seconds * sampleRate + 0.5));
    }

    std::size_t countVoices (const SamplerEngine::Multi& multi)
    {
        std::size_t voices = 0;
        for (std::size_t i = 0; i < multi.getNumParts(); ++i)
            if (const auto* part = multi.getPart (i))
                voices += part->getNumVoices();
        return voices;
    }

    /** Feeds the song's events to the blocks they fall into, at their offset in the block. */
    class EventFeed
    {
    public:
        EventFeed (const MidiSong& s, double rate) : song (s), sampleRate (rate) {}

        void fill (juce::MidiBuffer& buffer, std::int64_t blockStart, int numSamples)
        {
            const auto& events = song.getEvents();
            const std::int64_t blockEnd = blockStart + numSamples;
            for (; next < events.size(); ++next)
            {
                const auto at = toSamples (events[next].seconds, sampleRate);
                if (at >= blockEnd)
                    break;
                buffer.addEvent (events[next].message, static_cast<int> (std::max<std::int64_t> (0, at - blockStart)));
            }
        }

        bool isDone() const noexcept { return next >= song.getEvents().size(); }

        /** Events left over after the song's last block (at its very end). */
        void fillRemaining (juce::MidiBuffer& buffer)
        {
            const auto& events = song.getEvents();
            for (; next < events.size(); ++next)
                buffer.addEvent (events[next].message, 0);
        }

    private:
        const MidiSong& song;
        double sampleRate;
        std::size_t next = 0;
    };
}

void OfflineRenderer::meter (const juce::AudioBuffer<float>& block, int numSamples, Result& result)
{
    mix.clear();
    for (int bus = 0; bus < numBuses && 2 * bus + 1 < block.getNumChannels(); ++bus)
    {
        // A silent bus adds nothing to the mix: zeros leave every sum as it is.
        if (result.buses[static_cast<std::size_t> (bus)].add (block.getReadPointer (2 * bus), block.getReadPointer (2 * bus + 1), numSamples))
            for (int side = 0; side < 2; ++side)
                mix.addFrom (side, 0, block, 2 * bus + side, 0, numSamples);
    }
    result.mix.add (mix.getReadPointer (0), mix.getReadPointer (1), numSamples);
}

double OfflineRenderer::Result::getSpeed (double sampleRate) const noexcept
{
    return wallSeconds > 0.0 ? getSeconds (sampleRate) / wallSeconds : 0.0;
}

OfflineRenderer::OfflineRenderer (std::unique_ptr<SamplerEngine::Multi> multiToPlay, const MidiSong& songToPlay, Settings s)
    : multi (std::move (multiToPlay)), song (songToPlay), settings (s)
{
}

OfflineRenderer::~OfflineRenderer() = default;

OfflineRenderer::Result OfflineRenderer::render (RenderSink& sink, const ProgressCallback& progress)
{
    const double startTime = juce::Time::getMillisecondCounterHiRes();
    const int blockSize = settings.blockSize;

    PluginProcessor processor;
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (settings.sampleRate, blockSize);
    processor.prepareToPlay (settings.sampleRate, blockSize);
    processor.getInstrument().setRenderThreads (static_cast<std::size_t> (std::max (settings.threads, 1)));
    if (multi != nullptr)
        processor.setMulti (std::move (multi));

    SongPlayHead playHead (song.getTempoMap(), settings.sampleRate);
    processor.setPlayHead (&playHead);

    const int numChannels = processor.getTotalNumOutputChannels();
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    mix.setSize (2, blockSize);
    juce::MidiBuffer midi;
    EventFeed feed (song, settings.sampleRate);

    Result result;
    result.songSamples = toSamples (song.getLengthSeconds(), settings.sampleRate);
    const std::int64_t tailLimit = result.songSamples + toSamples (settings.tailMaxSeconds, settings.sampleRate);

    std::int64_t position = 0;
    for (;;)
    {
        const bool inTail = position >= result.songSamples;
        const std::size_t voicesNow = countVoices (processor.getMulti());
        if (inTail && feed.isDone() && (voicesNow == 0 || position >= tailLimit))
        {
            result.tailCut = voicesNow > 0;
            break;
        }

        // Song blocks end exactly at the song's end and tail blocks at the tail limit;
        // events still waiting at the limit (a song of length 0) get one block more.
        const std::int64_t tailEnd = feed.isDone() ? tailLimit : std::max (tailLimit, position + blockSize);
        const std::int64_t limit = inTail ? tailEnd : result.songSamples;
        const int numSamples = static_cast<int> (std::min<std::int64_t> (blockSize, limit - position));

        midi.clear();
        feed.fill (midi, position, numSamples);
        if (position + numSamples >= result.songSamples)
            feed.fillRemaining (midi);

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), numChannels, numSamples);
        playHead.setPosition (position);
        processor.processBlock (block, midi);

        meter (block, numSamples, result);
        sink.write (block, numSamples);

        result.peakVoices = std::max (result.peakVoices, countVoices (processor.getMulti()));
        position += numSamples;

        if (progress)
            progress (position, result.songSamples, position > result.songSamples);
    }

    result.totalSamples = position;
    processor.setPlayHead (nullptr);
    processor.releaseResources();
    result.wallSeconds = (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0;
    return result;
}

} // namespace ZentraphineTool
