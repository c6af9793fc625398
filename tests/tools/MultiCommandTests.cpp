// End-to-end tests of `zentraphine multi`, of the help of each command, and
// of the report of zones a document holds but cannot play.
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

using namespace ToolTests;

namespace
{
    /** A program of one looped sine zone, from a WAV of that frequency. */
    std::string makeProgram (const ScratchFolder& folder, const std::string& name, double frequency)
    {
        writeSineWav (folder.file (name + ".wav"), 1, 22050, 44100.0, frequency);
        const auto path = folder.path (name + ".xml");
        const auto made = runTool ({ "program", "--out", path, folder.path (name + ".wav") });
        EXPECT_EQ (made.exitCode, 0) << made.err;
        return path;
    }

    juce::AudioBuffer<float> renderSamples (const std::vector<std::string>& instrument, const ScratchFolder& folder, const std::string& name)
    {
        std::vector<std::string> arguments { "render", "--midi", folder.path ("song.mid"), "--out", folder.path (name), "--float" };
        arguments.insert (arguments.end(), instrument.begin(), instrument.end());
        const auto result = runTool (arguments);
        EXPECT_EQ (result.exitCode, 0) << result.err;
        return readWav (folder.file (name)).samples;
    }
}

// The multi plays what its programs play on their channels: its render is the
// sum of the programs' renders, sample for sample.
TEST (MultiCommand, PlaysWhatItsProgramsPlayOnTheirChannels)
{
    ScratchFolder folder;
    const auto low = makeProgram (folder, "low", 220.0);
    const auto high = makeProgram (folder, "high", 660.0);
    // Notes on the multi's two channels, and one on channel 2, which no program takes.
    writeMidiFile (folder.file ("song.mid"), { { 1, 60, 0.0, 1.0 }, { 10, 60, 0.5, 1.5 }, { 2, 64, 0.0, 2.0 } }, 2.0);

    const auto made = runTool ({ "multi", "--out", folder.path ("both.xml"), "1=" + low, "10=" + high });
    ASSERT_EQ (made.exitCode, 0) << made.err;
    for (const auto* expected : { "multi, 2 parts with zones, 2 zones", "Part 1 (MIDI channel 1): 1 zone", "Part 10 (MIDI channel 10): 1 zone" })
        EXPECT_NE (made.out.find (expected), std::string::npos) << "no \"" << expected << "\" in\n" << made.out;

    const auto multi = renderSamples ({ "--multi", folder.path ("both.xml") }, folder, "multi.wav");
    const auto first = renderSamples ({ "--program", low, "--channel", "1" }, folder, "first.wav");
    const auto second = renderSamples ({ "--program", high, "--channel", "10" }, folder, "second.wav");
    ASSERT_GT (first.getMagnitude (0, first.getNumSamples()), 0.0f);
    ASSERT_GT (second.getMagnitude (0, second.getNumSamples()), 0.0f);

    const int length = std::max (first.getNumSamples(), second.getNumSamples());
    ASSERT_EQ (multi.getNumSamples(), length);
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < length; ++i)
        {
            const float a = i < first.getNumSamples() ? first.getSample (side, i) : 0.0f;
            const float b = i < second.getNumSamples() ? second.getSample (side, i) : 0.0f;
            ASSERT_EQ (multi.getSample (side, i), a + b) << "channel " << side << ", sample " << i;
        }
}

TEST (Help, EachCommandHasItsOwn)
{
    for (const auto* command : { "render", "program", "multi", "info" })
        for (const auto& arguments : std::vector<std::vector<std::string>> { { command, "--help" }, { "help", command }, { command, "-h" } })
        {
            SCOPED_TRACE (arguments.front() + " " + arguments.back());
            const auto result = runTool (arguments);
            EXPECT_EQ (result.exitCode, 0) << result.err;
            EXPECT_EQ (result.out.rfind (std::string ("usage: zentraphine ") + command, 0), 0u) << result.out;
            EXPECT_GT (juce::StringArray::fromLines (juce::String (result.out)).size(), 4) << "more than the usage line";
            EXPECT_TRUE (result.err.empty()) << result.err;
        }
}

// A zone whose wave data is damaged is dropped by the reader; info and render
// say so on stderr, per part, and go on with the rest.
TEST (DroppedZones, AreCountedAndExplainedPerPart)
{
    ScratchFolder folder;
    writeSineWav (folder.file ("Keep.wav"), 1, 4410);
    writeSineWav (folder.file ("Lose.wav"), 1, 4410);
    ASSERT_EQ (runTool ({ "program", "--out", folder.path ("prg.xml"), folder.path ("Keep.wav"), folder.path ("Lose.wav") }).exitCode, 0);
    ASSERT_EQ (runTool ({ "multi", "--out", folder.path ("m.xml"), "3=" + folder.path ("prg.xml") }).exitCode, 0);

    // The second zone's wave data loses all but three bytes.
    auto text = folder.file ("m.xml").loadFileAsString();
    const int secondData = text.indexOf (text.indexOf ("<data>") + 1, "<data>") + 6;
    text = text.substring (0, secondData) + "AAAA" + text.substring (text.indexOf (secondData, "</data>"));
    folder.file ("m.xml").replaceWithText (text);
    writeMidiFile (folder.file ("song.mid"), { { 3, 60, 0.0, 1.0 } }, 1.0);

    const auto info = runTool ({ "info", folder.path ("m.xml") });
    const auto render = runTool ({ "render", "--multi", folder.path ("m.xml"), "--midi", folder.path ("song.mid"), "--out", folder.path ("out.wav") });
    for (const auto* run : { &info, &render })
    {
        EXPECT_EQ (run->exitCode, 0) << run->err;
        ASSERT_EQ (run->errorLines().size(), 1u) << run->err;
        const auto line = run->errorLines().front();
        for (const auto* expected : { "m.xml: part 3: 1 of 2 zones dropped", "\"Lose\"", "damaged or cut short (3 bytes of the 8820 " })
            EXPECT_NE (line.find (expected), std::string::npos) << "no \"" << expected << "\" in\n" << line;
    }
    EXPECT_NE (info.out.find ("Part 3 (MIDI channel 3): 1 zone"), std::string::npos) << info.out;
    EXPECT_GT (readWav (folder.file ("out.wav")).samples.getMagnitude (0, 100), 0.0f) << "the zone left plays";
}
