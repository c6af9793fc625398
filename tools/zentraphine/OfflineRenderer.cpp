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

    /** The last sample of the block at which any channel is not zero, or -1. */
    int lastSoundingSample (const juce::AudioBuffer<float>& block, int numSamples) noexcept
    {
        int last = -1;
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
        {
            const float* samples = block.getReadPointer (channel);
            for (int i = numSamples - 1; i > last; --i)
                if (samples[i] != 0.0f)
                {
                    last = i;
                    break;
                }
        }
        return last;
    }

    /** Feeds the song's events to the blocks they fall into, at their offset in
        the block. The song's last events lie at its very end, where the song's
        last block stops: they go to the first block of the tail, at its start,
        so they too act at their own sample whatever the block size. */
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

void OfflineRenderer::emit (juce::AudioBuffer<float>& block, int start, int numSamples, RenderSink& sink, Result& result)
{
    if (numSamples <= 0)
        return;
    juce::AudioBuffer<float> piece (block.getArrayOfWritePointers(), block.getNumChannels(), start, numSamples);
    meter (piece, numSamples, result);
    sink.write (piece, numSamples);
    result.totalSamples += numSamples;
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

    // Silence at the end of the tail is held back, and dropped when the last
    // voice has ended: the render ends with the last sample that sounds, so
    // where the voices were counted (the block size) does not show in it.
    juce::AudioBuffer<float> silence (numChannels, blockSize);
    silence.clear();
    std::int64_t heldSilence = 0;
    const auto writeHeldSilence = [&]
    {
        for (; heldSilence > 0; heldSilence -= std::min<std::int64_t> (heldSilence, blockSize))
            emit (silence, 0, static_cast<int> (std::min<std::int64_t> (heldSilence, blockSize)), sink, result);
    };

    std::int64_t position = 0;
    for (;;)
    {
        // The render stops at the tail limit, or once the song's events are all
        // played and no voice sounds. An event at the limit itself could only
        // change samples after it, so it is left unplayed.
        const bool inTail = position >= result.songSamples;
        const std::size_t voicesNow = countVoices (processor.getMulti());
        if (inTail && (position >= tailLimit || (feed.isDone() && voicesNow == 0)))
        {
            result.tailCut = voicesNow > 0;
            if (result.tailCut)
                writeHeldSilence();
            break;
        }

        // Song blocks end exactly at the song's end and tail blocks at the tail limit.
        const std::int64_t limit = inTail ? tailLimit : result.songSamples;
        const int numSamples = static_cast<int> (std::min<std::int64_t> (blockSize, limit - position));

        midi.clear();
        feed.fill (midi, position, numSamples);

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), numChannels, numSamples);
        playHead.setPosition (position);
        processor.processBlock (block, midi);

        if (! inTail)
        {
            emit (block, 0, numSamples, sink, result);
        }
        else if (const int last = lastSoundingSample (block, numSamples); last >= 0)
        {
            writeHeldSilence();
            emit (block, 0, last + 1, sink, result);
            heldSilence = numSamples - (last + 1);
        }
        else
        {
            heldSilence += numSamples;
        }

        result.peakVoices = std::max (result.peakVoices, countVoices (processor.getMulti()));
        position += numSamples;

        if (progress)
            progress (position, result.songSamples, position > result.songSamples);
    }

    processor.setPlayHead (nullptr);
    processor.releaseResources();
    result.wallSeconds = (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0;
    return result;
}

} // namespace ZentraphineTool
