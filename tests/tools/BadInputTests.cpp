// Every way the tool can be given bad input: one clear line on stderr naming
// the file and the problem, a non-zero exit, and nothing left behind.
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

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
        writeMidiFile (folder.file ("empty.mid"), {}, 4.0);
        folder.file ("sixty.xml").replaceWithText ("<?xml version=\"1.0\"?>\n<part num=\"0\">\n  <samples>\n    <sample name=\"a\">\n"
                                                   "      <basenote>sixty</basenote>\n    </sample>\n  </samples>\n</part>\n");
        folder.file ("doctype.xml").replaceWithText ("<?xml version=\"1.0\"?>\n<!DOCTYPE part>\n<part num=\"0\"><samples/></part>\n");
        juce::MemoryBlock whole;
        folder.file ("song.mid").loadFileAsData (whole);
        folder.file ("cut.mid").replaceWithData (whole.getData(), whole.getSize() - 6);
        writeSineWav (folder.file ("tone.wav"), 1, 100);
        folder.file ("notwav.wav").replaceWithText ("not a wave");
        folder.file ("folder.wav").createDirectory();
        // Inputs under names an output could have, and links to inputs.
        folder.file ("song.mid").copyFileTo (folder.file ("song-midi.wav"));
        folder.file ("tone.wav").copyFileTo (folder.file ("tone2.wav"));
        folder.file ("tone.wav").copyFileTo (folder.file ("tone3.wav"));
        EXPECT_EQ (::symlink (folder.path ("song.mid").c_str(), folder.path ("link-to-song.wav").c_str()), 0);
        EXPECT_EQ (::link (folder.path ("tone.wav").c_str(), folder.path ("hard-tone.xml").c_str()), 0);
        // 36 bytes: one tick per quarter at the slowest tempo (16.8 s per quarter), then a
        // delta of 2^28 - 1 ticks before the end: 4.5e9 seconds.
        const unsigned char huge[] = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 1,
                                       'M', 'T', 'r', 'k', 0, 0, 0, 14,
                                       0, 0xff, 0x51, 3, 0xff, 0xff, 0xff,
                                       0xff, 0xff, 0xff, 0x7f, 0xff, 0x2f, 0 };
        folder.file ("huge.mid").replaceWithData (huge, sizeof (huge));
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
        // An output that is an input, seen through the files themselves.
        { "output is the MIDI file through ..", { "render", "--multi", "@multi.xml", "--midi", "@song-midi.wav", "--out", "^song-midi.wav" },
          "@song-midi.wav", usageFailure, "the same file" },
        { "output is a link to the MIDI file", { "render", "--multi", "@multi.xml", "--midi", "@song.mid", "--out", "@link-to-song.wav" },
          "@song.mid", usageFailure, "the same file" },
        { "program output is a hard link to a WAV", { "program", "--out", "@hard-tone.xml", "@tone.wav" }, "@tone.wav", usageFailure, "the same file" },
        { "multi output is its program", { "multi", "--out", "@program.xml", "3=@program.xml" }, "@program.xml", usageFailure, "the same file" },
        { "output named like the MIDI file", { "render", "--multi", "@multi.xml", "--midi", "@song.mid", "--out", "@song.mid" },
          "", usageFailure, "ending in .wav" },
        { "output that is a device", { "render", "--multi", "@multi.xml", "--midi", "@song.mid", "--out", "/dev/null" },
          "/dev/null", inputFailure, "not a regular file" },
        { "song that lasts for ages", { "render", "--multi", "@multi.xml", "--midi", "@huge.mid", "--out", "@out.wav" },
          "@huge.mid", inputFailure, "--max-length" },
        // Options.
        { "negative rate", { "render", "--multi", "@multi.xml", "--midi", "@song.mid", "--out", "@out.wav", "--rate", "-5" },
          "", usageFailure, "--rate must be a whole number" },
        { "negative tail", { "render", "--multi", "@multi.xml", "--midi", "@song.mid", "--out", "@out.wav", "--tail-max", "-0.5" },
          "", usageFailure, "--tail-max must be a number" },
        { "repeated option", { "render", "--multi", "@multi.xml", "--midi", "@song.mid", "--out", "@out.wav", "--rate", "44100", "--rate=48000" },
          "", usageFailure, "--rate is given more than once" },
        { "float and bits", { "render", "--multi", "@multi.xml", "--midi", "@song.mid", "--out", "@out.wav", "--float", "--bits", "16" },
          "", usageFailure, "cannot go together" },
        { "output that is no WAV", { "render", "--multi", "@multi.xml", "--midi", "@song.mid", "--out", "@out.flac" }, "", usageFailure, ".wav" },
        { "channel with a multi", { "render", "--multi", "@multi.xml", "--channel", "2", "--midi", "@song.mid", "--out", "@out.wav" },
          "", usageFailure, "--channel goes with --program" },
        { "program output that is no document", { "program", "--out", "@p.wav", "@tone.wav" }, "", usageFailure, ".xml" },
        { "keys past 127", { "program", "--out", "@p.xml", "--start-key", "126", "@tone.wav", "@tone2.wav", "@tone3.wav" },
          "@tone3.wav", usageFailure, "keys run out at 127" },
        { "unknown octave numbering", { "program", "--out", "@p.xml", "--middle-c", "C5", "@tone.wav" }, "", usageFailure, "--middle-c" },
        { "channel past 16", { "multi", "--out", "@m.xml", "17=@program.xml" }, "", usageFailure, "1 to 16" },
        { "channel twice", { "multi", "--out", "@m.xml", "2=@program.xml", "2=@program.xml" }, "", usageFailure, "channel 2 is given more than once" },
        { "multi of a multi", { "multi", "--out", "@m.xml", "1=@multi.xml" }, "@multi.xml", inputFailure, "is a multi document, not a program (give a program" },
        { "multi without programs", { "multi", "--out", "@m.xml" }, "", usageFailure, "no programs" },
        { "song without events", { "render", "--multi", "@multi.xml", "--midi", "@empty.mid", "--out", "@out.wav" }, "@empty.mid",
          inputFailure, "the song is empty" },
        { "song longer than a short limit", { "render", "--multi", "@multi.xml", "--midi", "@song.mid", "--out", "@out.wav", "--max-length", "0.5" },
          "@song.mid", inputFailure, "the song lasts 1.0 s, longer than --max-length 0.5 s" },
        { "number that does not parse, named", { "info", "@sixty.xml" }, "@sixty.xml", inputFailure,
          "damaged program document: <basenote> on line 5: \"sixty\" is not a number" },
        { "number in an attribute", { "render", "--multi", "@badnumber.xml", "--midi", "@song.mid", "--out", "@out.wav" }, "@badnumber.xml",
          inputFailure, "<part> on line 2: \"abc\" is not a number" },
        { "document with a DOCTYPE", { "info", "@doctype.xml" }, "@doctype.xml", inputFailure, "a DOCTYPE is refused" },
        { "help on an unknown command", { "help", "rendr" }, "", usageFailure, "unknown command \"rendr\": the commands are render, program" },
        { "unknown play mode", { "program", "--out", "@p.xml", "--play-mode", "fast", "@tone.wav" }, "", usageFailure, "--play-mode takes Standard" },
        { "release past the time law", { "program", "--out", "@p.xml", "--release", "11", "@tone.wav" }, "", usageFailure, "--release must be a number from 0 to 10" },
        { "sustain past full", { "program", "--out", "@p.xml", "--sustain", "1.5", "@tone.wav" }, "", usageFailure, "--sustain" },
        { "output past 8", { "program", "--out", "@p.xml", "--output", "9", "@tone.wav" }, "", usageFailure, "--output must be a whole number from 1 to 8" },
        { "gain past +12 dB", { "program", "--out", "@p.xml", "--gain", "20", "@tone.wav" }, "", usageFailure, "--gain" },
        { "pan past the right", { "program", "--out", "@p.xml", "--pan", "101", "@tone.wav" }, "", usageFailure, "--pan" },
        { "an option after \"--\" is a file", { "program", "--out", "@p.xml", "--", "--map-names" }, "", inputFailure, "--map-names: skipped: no such file", 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScratchFolder folder;
        makeInputs (folder);
        const auto before = folder.listNames();

        // "@name": a file in the folder; "^name" the same through "..";
        // "N=@name": a channel and a file in the folder.
        auto expand = [&] (const std::string& word) -> std::string
        {
            const auto at = word.find ('@');
            if (word.rfind ("^", 0) == 0)
                return folder.path ("") + "/../" + folder.file ("").getFileName().toStdString() + "/" + word.substr (1);
            return at == std::string::npos ? word : word.substr (0, at) + folder.path (word.substr (at + 1));
        };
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

TEST (BadInput, AnUnknownCommandGetsOneAnswerWhetherRunOrAskedAbout)
{
    const auto run = runTool ({ "bogus" });
    const auto asked = runTool ({ "help", "bogus" });
    EXPECT_EQ (run.exitCode, usageFailure);
    EXPECT_EQ (asked.exitCode, usageFailure);
    EXPECT_EQ (run.err, asked.err);
    EXPECT_NE (run.err.find ("unknown command \"bogus\""), std::string::npos) << run.err;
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
