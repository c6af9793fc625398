// End-to-end tests of `zentraphine program` and `zentraphine info`.
#include "ToolTestSupport.h"

#include "engine/Multi.h"
#include "engine/Part.h"
#include "engine/WaveFile.h"
#include "engine/Zone.h"
#include "persistence/DocumentReader.h"

#include <gtest/gtest.h>

using namespace ToolTests;

namespace
{
    std::unique_ptr<SamplerEngine::Part> readProgram (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
        return Persistence::readProgramDocument (static_cast<const char*> (bytes.getData()), bytes.getSize());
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
