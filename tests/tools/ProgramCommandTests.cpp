// End-to-end tests of `zentraphine program` and `zentraphine info`.
#include "ToolTestSupport.h"

#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/wave/WaveFile.h"
#include "engine/zone/Zone.h"
#include "engine/documents/DocumentReader.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

using namespace ToolTests;

namespace
{
    std::unique_ptr<SamplerEngine::Part> readProgram (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
        return SamplerEngine::readProgramDocument (static_cast<const char*> (bytes.getData()), bytes.getSize());
    }

    struct ExpectedZone
    {
        std::string name;
        std::int32_t root, low, high;
    };

    void expectZones (const SamplerEngine::Part& part, const std::vector<ExpectedZone>& expected)
    {
        const auto& zones = part.getZones();
        ASSERT_EQ (zones.size(), expected.size());
        for (std::size_t i = 0; i < zones.size(); ++i)
        {
            const auto& zone = *zones[i];
            SCOPED_TRACE (expected[i].name);
            EXPECT_EQ (zone.getName(), expected[i].name);
            EXPECT_EQ (zone.getBaseNote(), expected[i].root);
            EXPECT_EQ (zone.getMinNote(), expected[i].low);
            EXPECT_EQ (zone.getMaxNote(), expected[i].high);
            // What a drop on the keyboard gives besides the keys.
            EXPECT_EQ (zone.getMinVelocity(), 0);
            EXPECT_EQ (zone.getMaxVelocity(), 127);
            EXPECT_EQ (zone.getLayer(), 0);
            EXPECT_EQ (zone.getOutputBus(), 0);
            EXPECT_EQ (zone.getPlayMode(), SamplerEngine::PlayMode::Standard);
            EXPECT_EQ (zone.getGain(), 1.0f);
            EXPECT_EQ (zone.getKeyTrack(), 100.0f);
            EXPECT_EQ (zone.getNumLfos(), 3u);
            ASSERT_NE (zone.getModMatrix(), nullptr);
            EXPECT_EQ (zone.getModMatrix()->getNumSlots(), 5u);
            ASSERT_NE (zone.getWave(), nullptr);
        }
    }

    /** Piano_C3 (mono), Piano_E3 (stereo), broken (not a WAV), kick-36, Hat. */
    std::vector<std::string> makeSamples (const ScratchFolder& folder)
    {
        writeSineWav (folder.file ("Piano_C3.wav"), 1, 441);
        writeSineWav (folder.file ("Piano_E3.wav"), 2, 882);
        folder.file ("broken.wav").replaceWithText ("RIFF but not really");
        writeSineWav (folder.file ("kick-36.wav"), 1, 100);
        writeSineWav (folder.file ("Hat.wav"), 1, 50);
        return { folder.path ("Piano_C3.wav"), folder.path ("Piano_E3.wav"), folder.path ("broken.wav"),
                 folder.path ("kick-36.wav"), folder.path ("Hat.wav") };
    }
}

TEST (ProgramCommand, PutsFilesOnConsecutiveKeysAsADropDoes)
{
    ScratchFolder folder;
    std::vector<std::string> arguments { "program", "--out", folder.path ("prg.xml"), "--start-key", "48" };
    for (const auto& sample : makeSamples (folder))
        arguments.push_back (sample);

    const auto result = runTool (arguments);
    ASSERT_EQ (result.exitCode, 0) << result.err;
    ASSERT_EQ (result.errorLines().size(), 1u) << result.err;
    EXPECT_NE (result.err.find (folder.path ("broken.wav")), std::string::npos) << result.err;

    const auto part = readProgram (folder.file ("prg.xml"));
    ASSERT_NE (part, nullptr);
    // The unreadable file uses up no key.
    expectZones (*part, { { "Piano_C3", 48, 48, 48 }, { "Piano_E3", 49, 49, 49 }, { "kick-36", 50, 50, 50 }, { "Hat", 51, 51, 51 } });
    EXPECT_EQ (part->getZones()[1]->getWave()->getNumChannels(), 2);
    EXPECT_EQ (part->getZones()[1]->getWave()->getNumFrames(), 882u);
}

TEST (ProgramCommand, MapsNoteNamesToRootsAndSplitsTheKeyboard)
{
    ScratchFolder folder;
    std::vector<std::string> arguments { "program", "--out", folder.path ("prg.xml"), "--map-names" };
    for (const auto& sample : makeSamples (folder))
        arguments.push_back (sample);

    const auto result = runTool (arguments);
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_NE (result.err.find ("Hat.wav: no note name"), std::string::npos) << result.err;

    const auto part = readProgram (folder.file ("prg.xml"));
    ASSERT_NE (part, nullptr);
    // Roots 60, 64 and 36 share the keyboard; Hat has no note and takes the start key.
    expectZones (*part, { { "Piano_C3", 60, 49, 62 }, { "Piano_E3", 64, 63, 127 }, { "kick-36", 36, 0, 48 }, { "Hat", 60, 60, 60 } });
}

TEST (InfoCommand, ListsTheZonesOfAProgram)
{
    ScratchFolder folder;
    writeSineWav (folder.file ("Piano_C3.wav"), 1, 44100);
    ASSERT_EQ (runTool ({ "program", "--out", folder.path ("prg.xml"), folder.path ("Piano_C3.wav") }).exitCode, 0);

    const auto result = runTool ({ "info", folder.path ("prg.xml") });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    for (const auto* expected : { "program, 1 zone", "\"Piano_C3\"", "keys 60 (C3) to 60 (C3)", "velocity 0-127",
                                  "root 60 (C3)", "Standard", "Output 1", "16-bit mono 44100 Hz", "44100 frames (1.000 s)" })
        EXPECT_NE (result.out.find (expected), std::string::npos) << "no \"" << expected << "\" in\n" << result.out;
}

TEST (InfoCommand, ListsThePartsAndZonesOfAMulti)
{
    ScratchFolder folder;
    const auto result = runTool ({ "info", makeDemoMulti (folder) });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    for (const auto* expected : { "multi, 2 parts with zones, 3 zones", "Part 1 (MIDI channel 1): 1 zone",
                                  "Part 10 (MIDI channel 10): 2 zones", "\"DemoPad\"", "Loop", "16-bit stereo 48000 Hz",
                                  "loop 1744-", "\"DemoKick\"", "Shot", "Output 2", "\"DemoHat\"" })
        EXPECT_NE (result.out.find (expected), std::string::npos) << "no \"" << expected << "\" in\n" << result.out;
    EXPECT_EQ (result.out.find ("Part 2 "), std::string::npos) << "parts without zones are left out";
}

TEST (ProgramCommand, TakesTwentyFourBitFloatAndExtensibleFilesAndRefusesMoreThanTwoChannels)
{
    using namespace TestSupport;
    ScratchFolder folder;
    std::vector<std::int32_t> samples24, samples32;
    std::vector<float> floats;
    for (int frame = 0; frame < 1000; ++frame)
    {
        samples24.insert (samples24.end(), { frame * 8000, -frame * 8000 });
        samples32.push_back (frame * 2000000);
        floats.push_back (static_cast<float> (frame) / 1024.0f);
    }
    writeWav (folder.path ("Strings_C3.wav"), { 24, 2, 48000, pcm24 (samples24), WavLoop { 100, 999 }, SmplPlacement::beforeData, 1, true });
    writeWav (folder.path ("Bounce.wav"), { 32, 1, 44100, float32 (floats), std::nullopt, SmplPlacement::beforeData, 3 });
    writeWav (folder.path ("Organ.wav"), { 32, 1, 44100, pcm32 (samples32), WavLoop { 10, 20 } });
    writeWav (folder.path ("Surround.wav"), { 16, 6, 48000, pcm16 (std::vector<std::int16_t> (600, 7)) });

    const auto result = runTool ({ "program", "--out", folder.path ("prg.xml"), folder.path ("Strings_C3.wav"),
                                   folder.path ("Bounce.wav"), folder.path ("Organ.wav"), folder.path ("Surround.wav") });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_NE (result.out.find ("32-bit float mono 44100 Hz"), std::string::npos) << result.out;   // as read from the file
    ASSERT_EQ (result.errorLines().size(), 1u) << result.err;
    EXPECT_NE (result.err.find ("Surround.wav: skipped: not a readable WAV file: it has 6 channels (only mono and stereo play)"),
               std::string::npos) << result.err;

    const auto part = readProgram (folder.file ("prg.xml"));
    ASSERT_NE (part, nullptr);
    ASSERT_EQ (part->getZones().size(), 3u);
    const auto& strings = *part->getZones()[0]->getWave();
    EXPECT_EQ (strings.getBitsPerSample(), 24);
    EXPECT_EQ (strings.getLoopStart(), 100u);
    EXPECT_EQ (strings.getLoopEnd(), 1000u);   // through the last frame
    EXPECT_EQ (strings.getSample (1, 999), -999 * 8000 / 8388608.0f);
    const auto& bounce = *part->getZones()[1]->getWave();
    EXPECT_EQ (bounce.getBitsPerSample(), 32);
    EXPECT_EQ (bounce.getSample (0, 999), 999.0f / 1024.0f);
    EXPECT_EQ (part->getZones()[2]->getWave()->getSample (0, 999), 999 * 2000000 / 2147483648.0f);

    const auto info = runTool ({ "info", folder.path ("prg.xml") });
    ASSERT_EQ (info.exitCode, 0) << info.err;
    // The document holds the float wave as 32-bit integers.
    for (const auto* expected : { "24-bit stereo 48000 Hz, 1000 frames", "loop 100-999", "32-bit mono 44100 Hz", "loop 10-20" })
        EXPECT_NE (info.out.find (expected), std::string::npos) << "no \"" << expected << "\" in\n" << info.out;
    EXPECT_EQ (info.out.find ("silence"), std::string::npos) << info.out;
}

// piano_C4 is key 72 as the editor counts (60 is C3), key 60 when 60 is C4;
// the command says which numbering it used.
TEST (ProgramCommand, CountsOctavesFromC3OrC4)
{
    struct Case
    {
        std::vector<std::string> option;
        std::int32_t root;
        const char* said;
        const char* listed;
    };
    const Case cases[] = {
        { {}, 72, "key 60 is C3", "root 72 (C4)" },
        { { "--middle-c", "C4" }, 60, "key 60 is C4", "root 60 (C4)" },
        { { "--middle-c=c3" }, 72, "key 60 is C3", "root 72 (C4)" },
    };
    for (const auto& c : cases)
    {
        ScratchFolder folder;
        writeSineWav (folder.file ("piano_C4.wav"), 1, 441);
        std::vector<std::string> arguments { "program", "--out", folder.path ("prg.xml"), "--map-names", folder.path ("piano_C4.wav") };
        arguments.insert (arguments.end(), c.option.begin(), c.option.end());
        const auto result = runTool (arguments);
        SCOPED_TRACE (c.said);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_NE (result.out.find (c.said), std::string::npos) << result.out;
        EXPECT_NE (result.out.find (c.listed), std::string::npos) << result.out;
        const auto part = readProgram (folder.file ("prg.xml"));
        ASSERT_NE (part, nullptr);
        EXPECT_EQ (part->getZones().front()->getBaseNote(), c.root);
    }
}
