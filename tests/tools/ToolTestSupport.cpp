/*
 * Helpers with which tests drive the built command-line binary and prepare or inspect its files. A
 * run goes either through the shell and waits for the end (runTool) or directly through
 * posix_spawn (BackgroundTool), so that a test can signal it while it works. In both cases stdout
 * and stderr go to temporary files and stdin is /dev/null, so the tool cannot wait for input. The
 * WAV and MIDI writers make inputs, readWav loads results, and failures in these helpers are
 * reported as gtest failures or exceptions.
 */
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ToolTests
{

namespace
{
    // Makes one shell word of any text: inside single quotes the shell leaves everything alone
    // except the quote itself, so each quote closes the string, adds an escaped one and opens it
    // again. For example it's becomes 'it'\''s', and an empty argument becomes '' instead of
    // vanishing.
    std::string quoted (const std::string& word)
    {
        std::string text = "'";
        for (const char c : word)
            text += c == '\'' ? std::string ("'\\''") : std::string (1, c);
        return text + "'";
    }
}

std::vector<std::string> RunResult::errorLines() const
{
    // Trimming only decides whether a line counts as empty; the line is returned with its own
    // spaces, so tests can compare it exactly.
    std::vector<std::string> lines;
    for (const auto& line : juce::StringArray::fromLines (juce::String (err)))
        if (line.trim().isNotEmpty())
            lines.push_back (line.toStdString());
    return lines;
}

namespace
{
    /** JUCE's debug builds (the sanitizer builds) print their version on stderr at start-up. */
    std::string withoutDebugBanner (std::string text)
    {
        // The part after "JUCE v" is taken from the library and the prefix put back, so the banner
        // follows the JUCE version in use. It is cut only at the very start of the text; the same
        // words later in stderr stay.
        const std::string banner = "JUCE v" + juce::SystemStats::getJUCEVersion().fromFirstOccurrenceOf ("JUCE v", false, false).toStdString() + "\n";
        if (text.rfind (banner, 0) == 0)
            text.erase (0, banner.size());
        return text;
    }
}

RunResult runTool (const std::vector<std::string>& arguments, const std::string& shellPrefix)
{
    const juce::TemporaryFile outFile, errFile;
    // exec makes the tool take the shell's place, so the status seen below is the tool's own. The
    // prefix is deliberately not quoted, since it is shell code, and it must end in a separator
    // such as ";" or exec would become one of its arguments.
    std::string command = shellPrefix + " exec " + quoted (ZEN_TOOL_BINARY);
    for (const auto& argument : arguments)
        command.append (" ").append (quoted (argument));
    command.append (" > ").append (quoted (outFile.getFile().getFullPathName().toStdString()));
    command.append (" 2> ").append (quoted (errFile.getFile().getFullPathName().toStdString()));
    command.append (" < /dev/null");

    const int status = std::system (command.c_str());

    RunResult result;
    // A tool ended by a signal gets 128 plus the signal's number, as shells report it: SIGKILL (9)
    // gives 137.
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + (WIFSIGNALED (status) ? WTERMSIG (status) : 0);
    result.out = outFile.getFile().loadFileAsString().toStdString();
    result.err = withoutDebugBanner (errFile.getFile().loadFileAsString().toStdString());
    return result;
}

BackgroundTool::BackgroundTool (const std::vector<std::string>& arguments)
{
    // argv points into these strings, so words must stay alive and unchanged until posix_spawn has
    // returned. argv[0] is the binary's path, and the null pointer added last ends the list.
    std::vector<std::string> words { ZEN_TOOL_BINARY };
    words.insert (words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    // The child opens these as its descriptors 0, 1 and 2 before the tool starts. The two
    // temporary files are members and so are constructed before this body runs.
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, outFile.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, 2, errFile.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = -1;
    const int error = posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    // posix_spawn returns the error number itself. Throwing from the constructor means the
    // destructor does not run, so kill() is not called with the initial processId of -1, which
    // would address every process the user may signal.
    if (error != 0)
        throw std::runtime_error ("cannot start " + words.front());
    processId = child;
}

BackgroundTool::~BackgroundTool()
{
    // Once wait() has collected the process, the system may give its number to another one, so it
    // is signalled here only while not yet waited for.
    if (! ended)
    {
        ::kill (processId, SIGKILL);
        wait();
    }
}

void BackgroundTool::sendSignal (int signalNumber)
{
    ::kill (processId, signalNumber);
}

int BackgroundTool::wait()
{
    int status = 0;
    // A signal handled by the test process can interrupt waitpid, which is then simply called
    // again. The status is returned undecoded, so callers apply WIFEXITED, WTERMSIG and the like.
    while (::waitpid (processId, &status, 0) < 0 && errno == EINTR)
        ;
    ended = true;
    return status;
}

namespace
{
    /** A new folder made atomically (mkdtemp): test processes that ctest runs
        side by side never pick the same one. */
    juce::File makeUniqueFolder()
    {
        // mkdtemp replaces the six X's in place, which is why the text is a modifiable string and
        // holds the real folder name afterwards.
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("zentraphine-tool-test-XXXXXX").getFullPathName().toStdString();
        if (mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot create a scratch folder");
        return juce::File (pattern);
    }
}

ScratchFolder::ScratchFolder() : folder (makeUniqueFolder())
{
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}

std::vector<std::string> ScratchFolder::listNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.push_back (entry.getFile().getFileName().toStdString());
    // A directory is read in no particular order; sorting lets tests compare the result with a
    // fixed list.
    std::sort (names.begin(), names.end());
    return names;
}

void writeSineWav (const juce::File& file, int numChannels, int numFrames, double sampleRate, double frequency)
{
    juce::AudioBuffer<float> buffer (numChannels, numFrames);
    // Each channel holds the same sine at half of full scale, starting at zero. With the defaults
    // a period is 44100 / 440, about 100.2 frames.
    for (int channel = 0; channel < numChannels; ++channel)
        for (int frame = 0; frame < numFrames; ++frame)
            buffer.setSample (channel, frame, static_cast<float> (0.5 * std::sin (6.283185307179586 * frequency * frame / sampleRate)));

    // FileOutputStream writes at the end of an existing file, so an old one has to go first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels), 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    // The writer owns the stream once it has been created. Releasing it only after the null check
    // keeps the stream owned by exactly one side in both outcomes.
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, numFrames));
}

void writeMidiFile (const juce::File& file, const std::vector<TestNote>& notes, double endBeat)
{
    // Beats become ticks by this factor, so beat 1.5 lands on tick 720. The tempo event's 500000
    // microseconds per quarter note make the 120 BPM.
    constexpr int ticks = 480;
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    for (const auto& note : notes)
    {
        track.addEvent (juce::MidiMessage::noteOn (note.channel, note.note, static_cast<juce::uint8> (100)), note.startBeat * ticks);
        track.addEvent (juce::MidiMessage::noteOff (note.channel, note.note), note.endBeat * ticks);
    }
    track.addEvent (juce::MidiMessage::endOfTrack(), endBeat * ticks);
    track.sort();

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticks);
    midi.addTrack (track);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk());
    ASSERT_TRUE (midi.writeTo (stream, 0));
}

WavContents readWav (const juce::File& file)
{
    WavContents contents;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
    // EXPECT is used because gtest's ASSERT macros return without a value, which a function
    // returning WavContents cannot do. An unreadable file therefore yields the default contents
    // with zero channels.
    EXPECT_NE (reader, nullptr) << file.getFullPathName();
    if (reader == nullptr)
        return contents;

    contents.numChannels = static_cast<int> (reader->numChannels);
    contents.bitsPerSample = static_cast<int> (reader->bitsPerSample);
    contents.usesFloat = reader->usesFloatingPointData;
    contents.sampleRate = reader->sampleRate;
    contents.samples.setSize (contents.numChannels, static_cast<int> (reader->lengthInSamples));
    reader->read (&contents.samples, 0, static_cast<int> (reader->lengthInSamples), 0, true, true);
    return contents;
}

std::string makeDemoMulti (const ScratchFolder& folder)
{
    const auto path = folder.path ("demo-multi.xml");
    const auto made = runTool ({ "make-demo", "--multi", path });
    // A failed run is recorded with the tool's stderr, but the path is still returned and the test
    // goes on.
    EXPECT_EQ (made.exitCode, 0) << made.err;
    return path;
}

std::string testDataPath (const std::string& name)
{
    return std::string (ZEN_TOOL_TEST_DATA) + "/" + name;
}

} // namespace ToolTests
