// Every way the tool can be given bad input: one clear line on stderr naming
// the file and the problem, a non-zero exit, and nothing left behind.
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

using namespace ToolTests;

namespace
{
    constexpr int inputFailure = 1;
    constexpr int usageFailure = 2;

    struct Inputs
    {
        std::string validMulti, validProgram, validMidi, validWav;
    };

    /** Valid and broken inputs side by side in one folder. */
    Inputs makeInputs (const ScratchFolder& folder)
    {
        // The smallest valid documents: no zones at all.
        folder.file ("multi.xml").replaceWithText ("<?xml version=\"1.0\"?>\n<zentraphine><parts/></zentraphine>\n");
        folder.file ("program.xml").replaceWithText ("<?xml version=\"1.0\"?>\n<part num=\"0\"><samples/></part>\n");
        folder.file ("garbage.xml").replaceWithText ("this is not XML at all");
        folder.file ("foreign.xml").replaceWithText ("<?xml version=\"1.0\"?>\n<playlist><song/></playlist>\n");
        folder.file ("badnumber.xml").replaceWithText ("<?xml version=\"1.0\"?>\n<zentraphine><parts><part num=\"abc\"><samples/></part></parts></zentraphine>\n");
        folder.file ("cut.xml").replaceWithText ("<?xml version=\"1.0\"?>\n<zentraphine><parts><part num=\"0\"><sam");
        folder.file ("empty.xml").create();
        folder.file ("garbage.mid").replaceWithText ("MThd but nothing that parses");
        writeMidiFile (folder.file ("song.mid"), { { 1, 60, 0.0, 1.0 } }, 2.0);
        juce::MemoryBlock whole;
        folder.file ("song.mid").loadFileAsData (whole);
        folder.file ("cut.mid").replaceWithData (whole.getData(), whole.getSize() - 6);
        writeSineWav (folder.file ("tone.wav"), 1, 100);
        folder.file ("notwav.wav").replaceWithText ("not a wave");
        folder.file ("folder.wav").createDirectory();
        return { folder.path ("multi.xml"), folder.path ("program.xml"), folder.path ("song.mid"), folder.path ("tone.wav") };
    }

    struct Case
    {
        const char* what;
        std::vector<std::string> arguments;   // "@name" is a file in the scratch folder
        std::string namedFile;                // the file the message must name ("@name")
        int exitCode;
        const char* problem;                  // a piece of the message
        std::size_t numLines = 1;             // more only where skipped files are reported first
    };
}

TEST (BadInput, GivesOneClearLineAnExitCodeAndNoOutput)
{
    const std::string missingFolder = "/nonexistent-zentraphine-folder/out.wav";
    const Case cases[] = {
        { "missing multi", { "render", "--multi", "@missing.xml", "--midi", "@song.mid", "--out", "@out.wav" }, "@missing.xml", inputFailure, "no such file" },
        { "multi that is not XML", { "render", "--multi", "@garbage.xml", "--midi", "@song.mid", "--out", "@out.wav" }, "@garbage.xml", inputFailure, "not an XML document" },
        { "empty multi file", { "render", "--multi", "@empty.xml", "--midi", "@song.mid", "--out", "@out.wav" }, "@empty.xml", inputFailure, "empty" },
        { "foreign document", { "render", "--multi", "@foreign.xml", "--midi", "@song.mid", "--out", "@out.wav" }, "@foreign.xml", inputFailure, "<playlist>" },
        { "number that does not parse", { "render", "--multi", "@badnumber.xml", "--midi", "@song.mid", "--out", "@out.wav" }, "@badnumber.xml", inputFailure, "damaged multi" },
        { "cut-off document", { "render", "--multi", "@cut.xml", "--midi", "@song.mid", "--out", "@out.wav" }, "@cut.xml", inputFailure, "multi" },
        { "program given as multi", { "render", "--multi", "@program.xml", "--midi", "@song.mid", "--out", "@out.wav" }, "@program.xml", inputFailure, "is a program document" },
        { "multi given as program", { "render", "--program", "@multi.xml", "--midi", "@song.mid", "--out", "@out.wav" }, "@multi.xml", inputFailure, "is a multi document" },
        { "missing MIDI file", { "render", "--multi", "@multi.xml", "--midi", "@missing.mid", "--out", "@out.wav" }, "@missing.mid", inputFailure, "no such file" },
        { "MIDI file that does not parse", { "render", "--multi", "@multi.xml", "--midi", "@garbage.mid", "--out", "@out.wav" }, "@garbage.mid", inputFailure, "not a Standard MIDI File" },
        { "cut-off MIDI file", { "render", "--multi", "@multi.xml", "--midi", "@cut.mid", "--out", "@out.wav" }, "@cut.mid", inputFailure, "not a Standard MIDI File" },
        { "output in a missing folder", { "render", "--multi", "@multi.xml", "--midi", "@song.mid", "--out", missingFolder }, missingFolder, inputFailure, "does not exist" },
        { "output that is a folder", { "render", "--multi", "@multi.xml", "--midi", "@song.mid", "--out", "@folder.wav" }, "@folder.wav", inputFailure, "folder" },
        { "bus files in a missing folder", { "render", "--multi", "@multi.xml", "--midi", "@song.mid", "--out", missingFolder, "--buses" },
          "/nonexistent-zentraphine-folder/out-out1.wav", inputFailure, "does not exist" },
        { "program output in a missing folder", { "program", "--out", "/nonexistent-zentraphine-folder/p.xml", "@tone.wav" },
          "/nonexistent-zentraphine-folder/p.xml", inputFailure, "does not exist" },
        { "program from unreadable files only", { "program", "--out", "@p.xml", "@notwav.wav", "@missing.wav" }, "@notwav.wav", inputFailure, "not a readable WAV file", 3 },
        { "info on text", { "info", "@garbage.xml" }, "@garbage.xml", inputFailure, "not an XML document" },
        { "info on a missing file", { "info", "@missing.xml" }, "@missing.xml", inputFailure, "no such file" },
        { "info on a foreign document", { "info", "@foreign.xml" }, "@foreign.xml", inputFailure, "not a Zentraphine" },
        { "rate out of range", { "render", "--multi", "@multi.xml", "--midi", "@song.mid", "--out", "@out.wav", "--rate", "12" }, "", usageFailure, "--rate" },
        { "block that is no number", { "render", "--multi", "@multi.xml", "--midi", "@song.mid", "--out", "@out.wav", "--block", "big" }, "", usageFailure, "--block" },
        { "unknown option", { "render", "--multi", "@multi.xml", "--midi", "@song.mid", "--out", "@out.wav", "--loud" }, "", usageFailure, "--loud" },
        { "missing --out", { "render", "--multi", "@multi.xml", "--midi", "@song.mid" }, "", usageFailure, "--out" },
        { "both instruments", { "render", "--multi", "@multi.xml", "--program", "@program.xml", "--midi", "@song.mid", "--out", "@out.wav" }, "", usageFailure, "--program" },
        { "unknown command", { "rendr" }, "", usageFailure, "rendr" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScratchFolder folder;
        makeInputs (folder);
        const auto before = folder.listNames();

        auto expand = [&] (const std::string& word) { return word.rfind ("@", 0) == 0 ? folder.path (word.substr (1)) : word; };
        std::vector<std::string> arguments;
        for (const auto& argument : c.arguments)
            arguments.push_back (expand (argument));

        const auto result = runTool (arguments);
        EXPECT_EQ (result.exitCode, c.exitCode) << result.err;
        EXPECT_EQ (result.errorLines().size(), c.numLines) << result.err;
        EXPECT_NE (result.err.find (c.problem), std::string::npos) << result.err;
        if (! c.namedFile.empty())
        {
            EXPECT_NE (result.err.find (expand (c.namedFile)), std::string::npos) << result.err;
        }
        EXPECT_TRUE (result.out.empty()) << result.out;
        EXPECT_EQ (folder.listNames(), before) << "something was left behind";
    }
}

TEST (BadInput, AFailedRenderLeavesAnExistingOutputAlone)
{
    ScratchFolder folder;
    makeInputs (folder);
    folder.file ("out.wav").replaceWithText ("the previous render");

    const auto result = runTool ({ "render", "--multi", folder.path ("multi.xml"), "--midi", folder.path ("garbage.mid"), "--out", folder.path ("out.wav") });
    EXPECT_EQ (result.exitCode, inputFailure);
    EXPECT_EQ (folder.file ("out.wav").loadFileAsString(), "the previous render");
}
