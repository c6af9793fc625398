// End-to-end tests of `zentraphine program` and `zentraphine info`.
#include "ToolTestSupport.h"

#include "engine/model/Multi.h"
#include "engine/shaping/EnvelopeState.h"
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

namespace
{
    /** A 16-bit mono file of 4800 frames with a smpl chunk: its unity note, and a loop when loopCount is 1. */
    void writeWavWithSmpl (const std::string& path, std::uint32_t unityNote, std::uint32_t loopCount)
    {
        using namespace TestSupport;
        auto smpl = smplChunk (100, 3999, loopCount);
        for (int byte = 0; byte < 4; ++byte)
            smpl.body[static_cast<std::size_t> (12 + byte)] = static_cast<std::uint8_t> (unityNote >> (8 * byte));
        std::vector<std::int16_t> samples (4800);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t> ((i % 100) * 200);
        writeFile (path, assembleRiff ({ fmtChunk (1, 1, 48000, 16), smpl, dataChunk (pcm16 (samples)) }));
    }

    // A zone's settings records, whether the zone hands them out as pointers or references.
    template <typename Settings>
    const Settings& settingsOf (Settings* settings) { return *settings; }
    template <typename Settings>
    const Settings& settingsOf (Settings& settings) { return settings; }
}

// The smpl chunk: a loop makes a Loop zone, a unity note the root (and such
// zones split the keyboard); --play-mode, --no-smpl-root and a note in the
// name (with --map-names) override, and the report says where a root came from.
TEST (ProgramCommand, TakesLoopsAndRootsFromTheSmplChunk)
{
    using SamplerEngine::PlayMode;
    struct Case
    {
        const char* what;
        const char* file;
        std::uint32_t loops;
        std::vector<std::string> options;
        PlayMode mode;
        std::int32_t root, low, high;
        const char* said;
    };
    const Case cases[] = {
        { "loop and root", "Pad.wav", 1, {}, PlayMode::Loop, 62, 0, 127, "\"Pad\": 62 (D3), from its smpl chunk" },
        { "root without a loop", "Pad.wav", 0, {}, PlayMode::Standard, 62, 0, 127, "from its smpl chunk" },
        { "the play mode given", "Pad.wav", 1, { "--play-mode", "loopuntilrelease" }, PlayMode::LoopUntilRelease, 62, 0, 127, "LoopUntilRelease" },
        { "the root left alone", "Pad.wav", 1, { "--no-smpl-root" }, PlayMode::Loop, 60, 60, 60, "\"Pad\": keys 60 (C3) to 60 (C3)" },
        { "the name wins", "Pad_C3.wav", 1, { "--map-names" }, PlayMode::Loop, 60, 0, 127,
          "\"Pad_C3\": 60 (C3), from its name (C3), not 62 (D3) from its smpl chunk: --map-names wins" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScratchFolder folder;
        writeWavWithSmpl (folder.path (c.file), 62, c.loops);
        std::vector<std::string> arguments { "program", "--out", folder.path ("prg.xml"), folder.path (c.file) };
        arguments.insert (arguments.end(), c.options.begin(), c.options.end());
        const auto result = runTool (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_NE (result.out.find (c.said), std::string::npos) << result.out;

        const auto part = readProgram (folder.file ("prg.xml"));
        ASSERT_NE (part, nullptr);
        ASSERT_EQ (part->getZones().size(), 1u);
        const auto& zone = *part->getZones().front();
        EXPECT_EQ (zone.getPlayMode(), c.mode);
        EXPECT_EQ (zone.getBaseNote(), c.root);
        EXPECT_EQ (zone.getMinNote(), c.low);
        EXPECT_EQ (zone.getMaxNote(), c.high);
        EXPECT_EQ (zone.getWave()->getLoopStart(), c.loops > 0 ? 100u : 0u);
    }
}

// Seconds go through the envelope's time law (10 × knob²), the gain is in dB,
// the pan in percent; every zone gets them.
TEST (ProgramCommand, ShapesEveryZoneAsTheOptionsSay)
{
    ScratchFolder folder;
    writeSineWav (folder.file ("a.wav"), 1, 441);
    writeSineWav (folder.file ("b.wav"), 2, 441);
    const auto result = runTool ({ "program", "--out", folder.path ("prg.xml"), "--attack", "0.1", "--decay=0.4", "--sustain", "0.5",
                                   "--release", "2.5", "--output", "3", "--gain", "-6", "--pan", "-25", "--play-mode", "Shot",
                                   folder.path ("a.wav"), folder.path ("b.wav") });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_NE (result.out.find ("every zone: play mode Shot, attack 0.1 s, decay 0.4 s, sustain 0.5, release 2.5 s, Output 3, gain -6 dB, pan -25 %"),
               std::string::npos) << result.out;

    const auto part = readProgram (folder.file ("prg.xml"));
    ASSERT_NE (part, nullptr);
    ASSERT_EQ (part->getZones().size(), 2u);
    for (const auto& zone : part->getZones())
    {
        const auto& aeg = settingsOf (zone->getAEG());
        // The document reads settings back through a float.
        EXPECT_NEAR (aeg.getAttack(), 0.1, 1e-6);
        EXPECT_NEAR (aeg.getDecay(), 0.2, 1e-6);
        EXPECT_NEAR (aeg.getSustain(), 0.5, 1e-6);
        EXPECT_NEAR (aeg.getRelease(), 0.5, 1e-6);
        EXPECT_NEAR (SamplerEngine::EnvelopeState::segmentTime (aeg.getRelease()), 2.5, 1e-5);
        EXPECT_EQ (zone->getOutputBus(), 2);
        EXPECT_NEAR (zone->getGain(), 0.501187, 1e-6);
        EXPECT_EQ (zone->getPan(), -0.25f);
        EXPECT_EQ (zone->getPlayMode(), SamplerEngine::PlayMode::Shot);
    }
}

namespace
{
    struct LayeredZone
    {
        const char* name;
        std::int32_t key, low, high;
        std::int32_t sequenceLength = 1, sequencePosition = 1;
    };

    /** The program's zones, in order: name, key, velocities and place in a round robin. */
    void expectZonesAsListed (const juce::File& program, const std::vector<LayeredZone>& expected)
    {
        const auto part = readProgram (program);
        ASSERT_NE (part, nullptr);
        ASSERT_EQ (part->getZones().size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
        {
            const auto& zone = *part->getZones()[i];
            SCOPED_TRACE (expected[i].name);
            EXPECT_EQ (zone.getName(), expected[i].name);
            EXPECT_EQ (zone.getMinNote(), expected[i].key);
            EXPECT_EQ (zone.getMaxNote(), expected[i].key);
            EXPECT_EQ (zone.getMinVelocity(), expected[i].low);
            EXPECT_EQ (zone.getMaxVelocity(), expected[i].high);
            EXPECT_EQ (zone.getSequenceLength(), expected[i].sequenceLength);
            EXPECT_EQ (zone.getSequencePosition(), expected[i].sequencePosition);
        }
    }
}

// Files named alike but for a velocity mark share a key and split 0-127 in
// the order of their numbers, whatever the order they are given in.
TEST (ProgramCommand, NamesWithVelocityMarksMakeLayersOfOneSound)
{
    ScratchFolder folder;
    std::vector<std::string> arguments { "program", "--out", folder.path ("prg.xml") };
    for (const auto* name : { "Snare_v3.wav", "Snare_v1.wav", "Kick vl1.wav", "Snare_v2.wav", "Kick vl2.wav", "Hat.wav", "Snare_V20.wav" })
    {
        writeSineWav (folder.file (name), 1, 441);
        arguments.push_back (folder.path (name));
    }
    const auto result = runTool (arguments);
    ASSERT_EQ (result.exitCode, 0) << result.err;

    expectZonesAsListed (folder.file ("prg.xml"), {
        { "Snare_v3", 60, 64, 95 }, { "Snare_v1", 60, 0, 31 }, { "Kick vl1", 61, 0, 63 }, { "Snare_v2", 60, 32, 63 },
        { "Kick vl2", 61, 64, 127 }, { "Hat", 62, 0, 127 }, { "Snare_V20", 60, 96, 127 },
    });
}

TEST (ProgramCommand, NamesWithRoundRobinMarksTakeTurnsOnOneKey)
{
    ScratchFolder folder;
    std::vector<std::string> arguments { "program", "--out", folder.path ("prg.xml") };
    for (const auto* name : { "Snare_rr2.wav", "Snare_rr1.wav", "Kick.wav", "Snare_RR3.wav", "Tom_v1_rr1.wav", "Tom_v1_rr2.wav",
                              "Tom_v2_rr1.wav" })
    {
        writeSineWav (folder.file (name), 1, 441);
        arguments.push_back (folder.path (name));
    }
    const auto result = runTool (arguments);
    ASSERT_EQ (result.exitCode, 0) << result.err;

    expectZonesAsListed (folder.file ("prg.xml"), {
        { "Snare_rr2", 60, 0, 127, 3, 2 }, { "Snare_rr1", 60, 0, 127, 3, 1 }, { "Kick", 61, 0, 127, 1, 1 },
        { "Snare_RR3", 60, 0, 127, 3, 3 }, { "Tom_v1_rr1", 62, 0, 63, 2, 1 }, { "Tom_v1_rr2", 62, 0, 63, 2, 2 },
        { "Tom_v2_rr1", 62, 64, 127, 1, 1 },
    });
}

// What --map-names says about a name it cannot use or must choose from; a
// float file beyond full scale is clipped with a word; "--" ends the options.
TEST (ProgramCommand, SaysWhatItMadeOfEachName)
{
    struct Case
    {
        const char* file;
        std::vector<std::string> options;
        const char* said;   // on stderr
    };
    const Case cases[] = {
        { "Bell_G9.wav", { "--map-names" }, "Bell_G9.wav: the name holds G9, past the keyboard (0 to 127, C-2 to G8 when key 60 is C3); "
                                            "with --middle-c C4 it is key 127 (G9); placed on key 60 (C3)" },
        { "snare 128.wav", { "--map-names" }, "snare 128.wav: the name holds 128, past the keyboard" },
        { "x_C3_C4.wav", { "--map-names" }, "x_C3_C4.wav: the name holds C3 and C4; took C4 (of several, the last counts)" },
        { "Hat.wav", { "--map-names" }, "Hat.wav: no note name or number in the file name; placed on key 60 (C3)" },
        { "Loud.wav", {}, "Loud.wav: warning: 2 of its float samples lie beyond full scale" },
        { "-dash.wav", { "--" }, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        ScratchFolder folder;
        if (std::string (c.file) == "Loud.wav")
            TestSupport::writeWav (folder.path (c.file), { 32, 1, 44100, TestSupport::float32 ({ 0.5f, 1.0f, 1.5f, -1.0f, -2.0f }),
                                                          std::nullopt, TestSupport::SmplPlacement::beforeData, 3 });
        else
            writeSineWav (folder.file (c.file), 1, 441);
        std::vector<std::string> arguments { "program", "--out", folder.path ("prg.xml") };
        arguments.insert (arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back (c.file);   // relative to the folder, so "-dash.wav" starts with "-"
        const auto result = runTool (arguments, "cd '" + folder.path ("") + "';");
        ASSERT_EQ (result.exitCode, 0) << result.err;
        if (*c.said == 0)
        {
            EXPECT_TRUE (result.err.empty()) << result.err;
        }
        else
        {
            EXPECT_NE (result.err.find (c.said), std::string::npos) << result.err;
        }
        EXPECT_TRUE (folder.file ("prg.xml").existsAsFile());
    }
}
