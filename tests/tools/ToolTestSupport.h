#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <string>
#include <vector>

namespace ToolTests
{

/** What a run of the built zentraphine program gave. */
struct RunResult
{
    int exitCode = -1;
    std::string out;
    std::string err;

    /** The non-empty lines of stderr. */
    std::vector<std::string> errorLines() const;
};

/** Runs the built binary with the arguments (each passed as one word).
    shellPrefix, when given, runs in the shell first (e.g. "ulimit -f 40;"). */
RunResult runTool (const std::vector<std::string>& arguments, const std::string& shellPrefix = {});

/** The built binary running in the background, its output going to files. */
class BackgroundTool
{
public:
    explicit BackgroundTool (const std::vector<std::string>& arguments);
    /** Kills a run still going (SIGKILL) and waits for it. */
    ~BackgroundTool();

    void sendSignal (int signalNumber);
    /** Waits for the end; the raw wait status. */
    int wait();

private:
    int processId = -1;
    bool ended = false;
    juce::TemporaryFile outFile, errFile;
};

/** A fresh empty folder, deleted with everything in it at the end of the test. */
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();

    juce::File file (const std::string& name) const { return folder.getChildFile (juce::String (name)); }
    std::string path (const std::string& name) const { return file (name).getFullPathName().toStdString(); }
    /** Names of everything in the folder, hidden files included, sorted. */
    std::vector<std::string> listNames() const;

private:
    juce::File folder;
};

/** A 16-bit WAV file of a sine, written with JUCE's writer. */
void writeSineWav (const juce::File& file, int numChannels, int numFrames, double sampleRate = 44100.0, double frequency = 440.0);

/** A MIDI file of one track: notes (channel, note, start and end in beats) at 120 BPM. */
struct TestNote
{
    int channel;
    int note;
    double startBeat;
    double endBeat;
};
void writeMidiFile (const juce::File& file, const std::vector<TestNote>& notes, double endBeat);

struct WavContents
{
    int numChannels = 0;
    int bitsPerSample = 0;
    bool usesFloat = false;
    double sampleRate = 0.0;
    juce::AudioBuffer<float> samples;
};
/** Reads a WAV file with JUCE's reader (fails the test when it cannot). */
WavContents readWav (const juce::File& file);

/** Writes the demo multi (via the binary's make-demo) and returns its path. */
std::string makeDemoMulti (const ScratchFolder& folder);

std::string testDataPath (const std::string& name);

} // namespace ToolTests
