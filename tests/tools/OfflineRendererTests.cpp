// The renderer driven in-process with the demo instrument (no documents involved).
#include "tools/zentraphine/DemoMaker.h"
#include "tools/zentraphine/MidiSong.h"
#include "tools/zentraphine/OfflineRenderer.h"
#include "tools/zentraphine/RenderSink.h"

#include "engine/model/Multi.h"

#include <gtest/gtest.h>

using namespace ZentraphineTool;

namespace
{
    constexpr int ticks = 480;
    constexpr double rate = 48000.0;
    constexpr int kick = 36;

    /** Keeps every block's sixteen channels. */
    struct CapturingSink : RenderSink
    {
        juce::AudioBuffer<float> audio { 16, 0 };
        std::vector<int> blockSizes;

        void write (const juce::AudioBuffer<float>& block, int numSamples) override
        {
            const int start = audio.getNumSamples();
            audio.setSize (16, start + numSamples, true);
            for (int channel = 0; channel < 16; ++channel)
                audio.copyFrom (channel, start, block, channel, 0, numSamples);
            blockSizes.push_back (numSamples);
        }

        int firstSound (int channel) const
        {
            for (int i = 0; i < audio.getNumSamples(); ++i)
                if (audio.getSample (channel, i) != 0.0f)
                    return i;
            return -1;
        }
    };

    /** notes at 120 BPM: (channel, note, start beat, end beat, or a negative end for none); the song lasts endBeat. */
    MidiSong makeSong (std::initializer_list<std::tuple<int, int, double, double>> notes, double endBeat)
    {
        juce::MidiMessageSequence track;
        for (const auto& [channel, note, start, end] : notes)
        {
            track.addEvent (juce::MidiMessage::noteOn (channel, note, static_cast<juce::uint8> (100)), start * ticks);
            if (end >= 0.0)
                track.addEvent (juce::MidiMessage::noteOff (channel, note), end * ticks);
        }
        track.addEvent (juce::MidiMessage::endOfTrack(), endBeat * ticks);
        track.sort();
        juce::MidiFile file;
        file.setTicksPerQuarterNote (ticks);
        file.addTrack (track);
        return MidiSong::fromMidiFile (file);
    }

    OfflineRenderer::Result renderDemo (const MidiSong& song, CapturingSink& sink, OfflineRenderer::Settings settings = { rate, 512, 30.0 })
    {
        OfflineRenderer renderer (DemoMaker::makeMulti(), song, settings);
        return renderer.render (sink);
    }
}

TEST (OfflineRenderer, AnEventActsAtItsOwnSampleWhateverTheBlockSize)
{
    // A kick on beat 2 (0.5 s = sample 24000), rendered in blocks that put it
    // in the middle of a block, at the start of one, and at the end of one.
    const auto song = makeSong ({ { 10, kick, 1.0, 1.5 } }, 2.0);
    for (const int block : { 512, 1000, 1024, 24001 })
    {
        CapturingSink sink;
        renderDemo (song, sink, { rate, block, 30.0 });
        EXPECT_EQ (sink.firstSound (2), 24000) << "block " << block;   // the drums play on Output 2 (channels 2, 3)
        EXPECT_EQ (sink.firstSound (0), -1) << "nothing on Output 1";
    }
}

TEST (OfflineRenderer, SongBlocksEndAtTheSongsEndAndTheTailRunsUntilTheVoicesEnd)
{
    // A pad chord held for two beats in a song of three (1.5 s); the pad's release is 0.6 s.
    const auto song = makeSong ({ { 1, 57, 0.0, 2.0 }, { 1, 60, 0.0, 2.0 }, { 1, 64, 0.0, 2.0 } }, 3.0);
    CapturingSink sink;
    const auto result = renderDemo (song, sink);

    EXPECT_EQ (result.songSamples, 72000);
    std::int64_t atSongEnd = 0;
    for (std::size_t i = 0; atSongEnd < result.songSamples; ++i)
        atSongEnd += sink.blockSizes[i];
    EXPECT_EQ (atSongEnd, result.songSamples) << "a block ends exactly at the song's end";

    EXPECT_FALSE (result.tailCut);
    EXPECT_EQ (result.peakVoices, 3u);
    // Released at 1.0 s, the voices fade within 0.6 s (plus the last block), so the tail is short.
    EXPECT_LE (result.totalSamples, static_cast<std::int64_t> (1.6 * rate) + 512 + 1);
    EXPECT_GE (result.totalSamples, result.songSamples);
    EXPECT_EQ (result.totalSamples, sink.audio.getNumSamples());
    EXPECT_GT (result.buses[0].getPeak(), 0.0f);
    EXPECT_TRUE (result.buses[1].isSilent());
    EXPECT_EQ (result.mix.getPeak(), result.buses[0].getPeak());
}

TEST (OfflineRenderer, TheTailLimitCutsVoicesThatWouldSoundOn)
{
    // A note the song never releases is released at its end; with no tail allowed the
    // render stops there, with the pad's release still sounding.
    const auto song = makeSong ({ { 1, 57, 0.0, -1.0 } }, 1.0);
    CapturingSink sink;
    const auto result = renderDemo (song, sink, { rate, 512, 0.0 });
    EXPECT_EQ (result.songSamples, 24000);
    EXPECT_EQ (result.totalSamples, 24000);
    EXPECT_TRUE (result.tailCut);
}

TEST (OfflineRenderer, AnEmptySongStillPlaysItsEventsAtTimeZero)
{
    // A drum hit whose note-on and note-off are both at time 0: the Shot plays out in the tail.
    const auto song = makeSong ({ { 10, kick, 0.0, 0.0 } }, 0.0);
    CapturingSink sink;
    const auto result = renderDemo (song, sink);
    EXPECT_EQ (result.songSamples, 0);
    EXPECT_EQ (sink.firstSound (2), 0);
    EXPECT_GE (result.totalSamples, static_cast<std::int64_t> (0.35 * rate));   // the kick's length
    EXPECT_FALSE (result.tailCut);
}
