// End-to-end tests of `zentraphine render`, run on the built binary.
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using namespace ToolTests;

namespace
{
    /** A short demo song (1 bar, 1.8 s: two beats at 120 BPM, two at 150). */
    std::string makeShortSong (const ScratchFolder& folder)
    {
        const auto path = folder.path ("short.mid");
        const auto made = runTool ({ "make-demo", "--midi", path, "--bars", "1", "--tempo", "120" });
        EXPECT_EQ (made.exitCode, 0) << made.err;
        return path;
    }

    constexpr double shortSongSeconds = 1.8;

    RunResult render (const std::vector<std::string>& arguments)
    {
        std::vector<std::string> all { "render" };
        all.insert (all.end(), arguments.begin(), arguments.end());
        return runTool (all);
    }

    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        EXPECT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();
        return block;
    }
}

// The golden render: tests/tools/data/golden.wav. Rendering is deterministic, so
// it must match bit for bit. Regenerate it with scripts/regenerate-tool-golden.sh
// after a deliberate change to the sound (and listen to it first).
TEST (RenderCommand, MatchesTheGoldenRenderBitForBit)
{
    ScratchFolder folder;
    const auto multi = makeDemoMulti (folder);
    const auto result = render ({ "--multi", multi, "--midi", testDataPath ("golden.mid"), "--out", folder.path ("out.wav"),
                                  "--rate", "24000", "--bits", "16" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const juce::File golden (testDataPath ("golden.wav"));
    ASSERT_TRUE (golden.existsAsFile()) << "missing " << golden.getFullPathName() << ": run scripts/regenerate-tool-golden.sh";
    EXPECT_TRUE (bytesOf (folder.file ("out.wav")) == bytesOf (golden))
        << "the render differs from the golden file; if the change is intended, run scripts/regenerate-tool-golden.sh";
}

TEST (RenderCommand, SameInputsGiveTheSameBytes)
{
    ScratchFolder folder;
    const auto multi = makeDemoMulti (folder);
    const auto song = makeShortSong (folder);
    for (const auto* name : { "first.wav", "second.wav" })
        ASSERT_EQ (render ({ "--multi", multi, "--midi", song, "--out", folder.path (name), "--float" }).exitCode, 0);

    const auto first = bytesOf (folder.file ("first.wav"));
    EXPECT_GT (first.getSize(), 1000u);
    EXPECT_TRUE (first == bytesOf (folder.file ("second.wav")));
}

TEST (RenderCommand, WritesTheMixTheBusesOrAllChannels)
{
    ScratchFolder folder;
    const auto multi = makeDemoMulti (folder);
    const auto song = makeShortSong (folder);
    const std::vector<std::string> common { "--multi", multi, "--midi", song, "--float", "--rate", "44100" };

    auto with = [&] (std::vector<std::string> extra)
    {
        extra.insert (extra.begin(), common.begin(), common.end());
        return render (extra);
    };
    ASSERT_EQ (with ({ "--out", folder.path ("mix.wav") }).exitCode, 0);
    const auto buses = with ({ "--out", folder.path ("song.wav"), "--buses" });
    ASSERT_EQ (buses.exitCode, 0) << buses.err;
    ASSERT_EQ (with ({ "--out", folder.path ("all.wav"), "--buses=multichannel" }).exitCode, 0);

    EXPECT_FALSE (folder.file ("song.wav").exists()) << "--buses writes only the per-bus files";
    const auto mix = readWav (folder.file ("mix.wav"));
    const auto all = readWav (folder.file ("all.wav"));
    EXPECT_EQ (mix.numChannels, 2);
    EXPECT_TRUE (mix.usesFloat);
    EXPECT_EQ (mix.sampleRate, 44100.0);
    ASSERT_EQ (all.numChannels, 16);
    const int length = mix.samples.getNumSamples();
    ASSERT_EQ (all.samples.getNumSamples(), length);

    // Each bus file holds its two channels of the 16; the mix is their sum in bus order.
    juce::AudioBuffer<float> sum (2, length);
    sum.clear();
    for (int bus = 0; bus < 8; ++bus)
    {
        const auto busWav = readWav (folder.file ("song-out" + std::to_string (bus + 1) + ".wav"));
        ASSERT_EQ (busWav.numChannels, 2);
        ASSERT_EQ (busWav.samples.getNumSamples(), length);
        for (int side = 0; side < 2; ++side)
        {
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (busWav.samples.getSample (side, i), all.samples.getSample (2 * bus + side, i)) << "bus " << bus;
            sum.addFrom (side, 0, busWav.samples, side, 0, length);
        }
        const bool demoUsesBus = bus < 2;   // pad on Output 1, drums on Output 2
        EXPECT_EQ (busWav.samples.getMagnitude (0, length) > 0.0f, demoUsesBus) << "bus " << bus;
    }
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (sum.getSample (side, i), mix.samples.getSample (side, i)) << "sample " << i;

    // The summary names the buses that sound.
    EXPECT_NE (buses.out.find ("Output 1"), std::string::npos) << buses.out;
    EXPECT_NE (buses.out.find ("Output 2"), std::string::npos);
    EXPECT_EQ (buses.out.find ("Output 3"), std::string::npos);
}

TEST (RenderCommand, RendersTheReleaseTailUntilEveryVoiceHasEnded)
{
    ScratchFolder folder;
    const auto multi = makeDemoMulti (folder);
    const auto song = makeShortSong (folder);
    const int rate = 48000;
    const auto songSamples = static_cast<int> (shortSongSeconds * rate + 0.5);

    struct Case
    {
        const char* tailMax;
        bool cut;
    };
    for (const auto& c : { Case { "0", true }, Case { "0.1", true }, Case { "30", false } })
    {
        const auto out = folder.path (std::string ("tail-") + c.tailMax + ".wav");
        const auto result = render ({ "--multi", multi, "--midi", song, "--out", out, "--tail-max", c.tailMax });
        ASSERT_EQ (result.exitCode, 0) << result.err;
        const auto wav = readWav (juce::File (out));
        EXPECT_EQ (wav.numChannels, 2);
        EXPECT_EQ (wav.bitsPerSample, 24);
        EXPECT_EQ (wav.sampleRate, rate);

        const int length = wav.samples.getNumSamples();
        const int limit = songSamples + static_cast<int> (std::stod (c.tailMax) * rate + 0.5);
        EXPECT_EQ (result.out.find ("cut at --tail-max") != std::string::npos, c.cut) << result.out;
        if (c.cut)
        {
            EXPECT_EQ (length, limit) << "tail-max " << c.tailMax;
        }
        else
        {
            // The pad's release (0.6 s) sounds on after the song, and then the render stops.
            EXPECT_GT (length, songSamples + rate / 4);
            EXPECT_LT (length, songSamples + 2 * rate);
            EXPECT_GT (wav.samples.getMagnitude (songSamples, length - songSamples), 0.0f);
        }
    }
}

TEST (RenderCommand, PrintsASummary)
{
    ScratchFolder folder;
    const auto multi = makeDemoMulti (folder);
    const auto result = render ({ "--multi", multi, "--midi", makeShortSong (folder), "--out", folder.path ("out.wav") });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto outPath = folder.path ("out.wav");
    for (const auto* expected : { "length ", "song 1.800 s", "mix ", "peak ", "RMS ", "voices ", "at peak", "x real time",
                                  outPath.c_str() })
        EXPECT_NE (result.out.find (expected), std::string::npos) << "no \"" << expected << "\" in\n" << result.out;
    EXPECT_TRUE (result.err.empty()) << result.err;   // no progress bar when stderr is not a terminal
}

TEST (RenderCommand, PlaysAProgramOnTheChannelItIsGiven)
{
    ScratchFolder folder;
    writeSineWav (folder.file ("Tone.wav"), 1, 22050);
    ASSERT_EQ (runTool ({ "program", "--out", folder.path ("tone.xml"), folder.path ("Tone.wav") }).exitCode, 0);
    writeMidiFile (folder.file ("song.mid"), { { 2, 60, 0.0, 1.0 } }, 1.0);   // channel 2 only

    for (const auto* channel : { "2", "3" })
    {
        const auto out = folder.file (std::string ("channel") + channel + ".wav");
        const auto result = render ({ "--program", folder.path ("tone.xml"), "--channel", channel, "--midi", folder.path ("song.mid"),
                                      "--out", out.getFullPathName().toStdString() });
        ASSERT_EQ (result.exitCode, 0) << result.err;
        const auto wav = readWav (out);
        EXPECT_EQ (wav.samples.getMagnitude (0, wav.samples.getNumSamples()) > 0.0f, std::string (channel) == "2") << "channel " << channel;
    }
}

// Every event acts at its own sample to the song's end: the song's last
// note-off (at its very end) releases the note there, and the block size
// shows nowhere in the file, its length included.
TEST (RenderCommand, EveryBlockSizeGivesTheSameFileAndTheLastNoteReleases)
{
    ScratchFolder folder;
    writeSineWav (folder.file ("Tone_C3.wav"), 1, 96000, 48000.0, 220.0);
    ASSERT_EQ (runTool ({ "program", "--out", folder.path ("tone.xml"), "--release", "0.3", "--map-names", folder.path ("Tone_C3.wav") }).exitCode, 0);
    // Notes inside blocks, the last note-off at the song's end: beat 1.9 is sample 45600.
    writeMidiFile (folder.file ("song.mid"), { { 1, 60, 0.0, 1.0 }, { 1, 64, 0.3, 0.77 }, { 1, 67, 1.01, 1.9 } }, 1.9);
    constexpr int songEnd = 45600;

    std::optional<juce::MemoryBlock> first;
    for (const auto* block : { "512", "64", "8192", "1" })
    {
        SCOPED_TRACE (block);
        const auto out = folder.file (std::string ("block") + block + ".wav");
        const auto result = render ({ "--program", folder.path ("tone.xml"), "--midi", folder.path ("song.mid"),
                                      "--out", out.getFullPathName().toStdString(), "--block", block });
        ASSERT_EQ (result.exitCode, 0) << result.err;
        if (! first)
            first = bytesOf (out);
        else
            EXPECT_TRUE (bytesOf (out) == *first) << "the render differs from the one at --block 512";
    }

    const auto wav = readWav (folder.file ("block512.wav"));
    const auto& samples = wav.samples;
    // The release (0.3 s) runs after the song's end: no drop to zero there.
    ASSERT_GT (samples.getNumSamples(), songEnd + 14000);
    EXPECT_LT (samples.getNumSamples(), songEnd + 15000);
    const float before = samples.getMagnitude (0, songEnd - 480, 480);
    const float after = samples.getMagnitude (0, songEnd, 480);
    EXPECT_GT (before, 0.1f);
    EXPECT_GT (after, 0.8f * before);
    EXPECT_LT (samples.getMagnitude (0, samples.getNumSamples() - 480, 480), 0.1f * before) << "it fades out";
    EXPECT_NE (samples.getSample (0, samples.getNumSamples() - 1), 0.0f) << "the file ends with the last sample that sounds";
}

// A mix beyond full scale is counted in the summary of an integer file; a float file keeps it.
TEST (RenderCommand, SaysWhenAnIntegerFileClips)
{
    ScratchFolder folder;
    writeSineWav (folder.file ("Tone.wav"), 1, 24000, 48000.0, 220.0);
    ASSERT_EQ (runTool ({ "program", "--out", folder.path ("loud.xml"), "--gain", "12", folder.path ("Tone.wav") }).exitCode, 0);
    writeMidiFile (folder.file ("song.mid"), { { 1, 60, 0.0, 0.5 } }, 0.5);

    struct Case
    {
        std::vector<std::string> format;
        bool clips;
    };
    for (const auto& c : { Case { {}, true }, Case { { "--bits", "16" }, true }, Case { { "--float" }, false } })
    {
        std::vector<std::string> arguments { "--program", folder.path ("loud.xml"), "--midi", folder.path ("song.mid"),
                                             "--out", folder.path ("out.wav") };
        arguments.insert (arguments.end(), c.format.begin(), c.format.end());
        const auto result = render (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_NE (result.out.find ("mix         peak   +3.9 dBFS"), std::string::npos) << result.out;   // 0.5 at +12 dB, velocity 100
        EXPECT_EQ (result.out.find ("samples beyond full scale") != std::string::npos, c.clips) << result.out;
        if (c.clips)
        {
            EXPECT_NE (result.out.find ("render with --float"), std::string::npos) << result.out;
        }
    }
}

// --interpolation reads every zone as a document saying so would: the same
// bytes as a program whose zone is Cubic, and another sound than None.
TEST (RenderCommand, InterpolationReadsEveryZoneAsTheOptionSays)
{
    ScratchFolder folder;
    writeSineWav (folder.file ("Tone.wav"), 1, 22050);
    ASSERT_EQ (runTool ({ "program", "--out", folder.path ("tone.xml"), folder.path ("Tone.wav") }).exitCode, 0);
    // The zone over every key, so the note a fifth above its root plays.
    const auto text = folder.file ("tone.xml").loadFileAsString().replace ("<maxnote>60</maxnote>", "<maxnote>127</maxnote>");
    ASSERT_TRUE (text.contains ("<maxnote>127</maxnote>") && text.contains ("</sample>"));
    folder.file ("tone.xml").replaceWithText (text);
    folder.file ("cubic.xml").replaceWithText (text.replace ("</sample>", "  <interpolation>Cubic</interpolation>\n    </sample>"));
    writeMidiFile (folder.file ("song.mid"), { { 1, 67, 0.0, 1.0 } }, 1.0);   // a fifth above the root: between frames

    const auto renderWith = [&] (const std::string& program, std::vector<std::string> extra, const std::string& name)
    {
        std::vector<std::string> arguments { "--program", folder.path (program), "--midi", folder.path ("song.mid"),
                                             "--out", folder.path (name) };
        arguments.insert (arguments.end(), extra.begin(), extra.end());
        const auto result = render (arguments);
        EXPECT_EQ (result.exitCode, 0) << result.err;
        return folder.file (name);
    };
    const auto byOption = renderWith ("tone.xml", { "--interpolation", "cubic" }, "option.wav");
    const auto byDocument = renderWith ("cubic.xml", {}, "document.wav");
    const auto plain = renderWith ("tone.xml", {}, "plain.wav");
    EXPECT_TRUE (byOption.hasIdenticalContentTo (byDocument));
    EXPECT_FALSE (byOption.hasIdenticalContentTo (plain));
    EXPECT_TRUE (renderWith ("cubic.xml", { "--interpolation", "none" }, "none.wav").hasIdenticalContentTo (plain));

    const auto refused = render ({ "--program", folder.path ("tone.xml"), "--midi", folder.path ("song.mid"),
                                   "--out", folder.path ("bad.wav"), "--interpolation", "sinc" });
    EXPECT_EQ (refused.exitCode, 2);
    EXPECT_NE (refused.err.find ("give none, linear or cubic"), std::string::npos) << refused.err;
}
