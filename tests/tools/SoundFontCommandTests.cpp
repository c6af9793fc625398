// zentraphine import and render --soundfont on the General MIDI bank Debian
// ships (timgm6mb-soundfont): its presets listed, a piano and a drum kit made
// programs, and one note rendered: at its pitch, through a seamless loop, and
// at the level of the reference player rendering the same note.

#include "tools/ToolTestSupport.h"

#include "engine/documents/DocumentReader.h"
#include "engine/model/Part.h"
#include "engine/voice/Voice.h"
#include "engine/wave/WaveFile.h"
#include "engine/zone/Zone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
using namespace ToolTests;

const juce::File bankFile ("/usr/share/sounds/sf2/TimGM6mb.sf2");

// The bank is test data the test set-up installs: its absence is a failure, not a pass.
#define REQUIRE_BANK() \
    if (! bankFile.existsAsFile()) \
        GTEST_FAIL() << bankFile.getFullPathName() << " is missing (scripts/install-deps.sh --tests installs it)"

std::string bankPath() { return bankFile.getFullPathName().toStdString(); }

std::unique_ptr<SamplerEngine::Part> readProgram (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return nullptr;
    return SamplerEngine::readProgramDocument (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

/** One note at full velocity for the seconds given, at 120 BPM. */
void writeNote (const juce::File& file, int note, double seconds)
{
    constexpr int ticks = 480;
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    track.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (127)), 0);
    track.addEvent (juce::MidiMessage::noteOff (1, note), seconds * 2 * ticks);
    track.addEvent (juce::MidiMessage::endOfTrack(), seconds * 2 * ticks);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticks);
    midi.addTrack (track);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk());
    ASSERT_TRUE (midi.writeTo (stream, 0));
}

/** The mono mix of a render from one second to another. */
std::vector<double> monoMix (const WavContents& wav, double from, double to)
{
    std::vector<double> mix;
    const auto first = static_cast<int> (from * wav.sampleRate);
    const auto last = std::min (static_cast<int> (to * wav.sampleRate), wav.samples.getNumSamples());
    for (int i = first; i < last; ++i)
    {
        double sum = 0.0;
        for (int c = 0; c < wav.samples.getNumChannels(); ++c)
            sum += wav.samples.getSample (c, i);
        mix.push_back (sum / wav.samples.getNumChannels());
    }
    return mix;
}

double rmsDecibels (const WavContents& wav, double from, double to)
{
    double sum = 0.0;
    std::size_t count = 0;
    for (int c = 0; c < wav.samples.getNumChannels(); ++c)
        for (int i = static_cast<int> (from * wav.sampleRate); i < std::min (static_cast<int> (to * wav.sampleRate), wav.samples.getNumSamples()); ++i)
        {
            sum += static_cast<double> (wav.samples.getSample (c, i)) * wav.samples.getSample (c, i);
            ++count;
        }
    return 10.0 * std::log10 (sum / static_cast<double> (std::max<std::size_t> (count, 1)));
}

/** The fundamental whose first four harmonics hold the most energy (a windowed
    DFT, searched in 0.25 Hz steps). */
double fundamentalOf (const std::vector<double>& signal, double sampleRate, double lowest, double highest)
{
    const auto n = signal.size();
    std::vector<double> windowed (n);
    for (std::size_t i = 0; i < n; ++i)
        windowed[i] = signal[i] * (0.5 - 0.5 * std::cos (2.0 * M_PI * static_cast<double> (i) / static_cast<double> (n)));
    const auto magnitude = [&] (double f)
    {
        double re = 0.0, im = 0.0;
        const double step = 2.0 * M_PI * f / sampleRate;
        for (std::size_t i = 0; i < n; ++i)
        {
            re += windowed[i] * std::cos (step * static_cast<double> (i));
            im -= windowed[i] * std::sin (step * static_cast<double> (i));
        }
        return std::sqrt (re * re + im * im);
    };
    double best = lowest, bestScore = -1.0;
    for (double f = lowest; f <= highest; f += 0.25)
    {
        double score = 0.0;
        for (int h = 1; h <= 4; ++h)
            score += magnitude (f * h);
        if (score > bestScore)
        {
            bestScore = score;
            best = f;
        }
    }
    return best;
}

double centsBetween (double a, double b) { return 1200.0 * std::log2 (a / b); }
}

TEST (SoundFontImport, ListsTheBanksPresets)
{
    REQUIRE_BANK();
    const auto run = runTool ({ "import", "--list", bankPath() });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_NE (run.out.find ("136 presets"), std::string::npos) << run.out;
    for (const auto* line : { "    0    0     33  Piano 1\n", "    0   40", "  128    0     62  Standard\n", "  128   25" })
        EXPECT_NE (run.out.find (line), std::string::npos) << line << "\n" << run.out;
    // The header, the column titles and one line per preset.
    EXPECT_EQ (std::count (run.out.begin(), run.out.end(), '\n'), 136 + 2);
}

TEST (SoundFontImport, APianoAndADrumKitBecomePrograms)
{
    REQUIRE_BANK();
    ScratchFolder folder;

    auto run = runTool ({ "import", "--out", folder.path ("piano.xml"), "--preset", "0:0", bankPath() });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_NE (run.out.find ("\"Piano 1\""), std::string::npos);
    EXPECT_NE (run.out.find ("zones made: 33"), std::string::npos) << run.out;
    auto piano = readProgram (folder.file ("piano.xml"));
    ASSERT_NE (piano, nullptr);
    ASSERT_EQ (piano->getZones().size(), 33u);
    // The piano's zones split the piano's keys (0 to 108, as the bank has them) between them, every zone looped.
    std::vector<int> zonesOnKey (128, 0);
    for (const auto& zone : piano->getZones())
    {
        for (int key = zone->getMinNote(); key <= zone->getMaxNote(); ++key)
            ++zonesOnKey[static_cast<std::size_t> (key)];
        EXPECT_EQ (zone->getPlayMode(), SamplerEngine::PlayMode::Loop) << zone->getName();
        EXPECT_EQ (zone->getWave()->getSampleRate(), 22050);
    }
    EXPECT_EQ (std::count (zonesOnKey.begin(), zonesOnKey.begin() + 109, 1), 109);
    EXPECT_EQ (std::count (zonesOnKey.begin() + 109, zonesOnKey.end(), 0), 128 - 109);

    // By name; the drum kit's kick (36) and snare (38) play once through, each on its own key.
    run = runTool ({ "import", "--out", folder.path ("drums.xml"), "--preset", "standard", bankPath() });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_NE (run.out.find ("preset 128:0 \"Standard\""), std::string::npos) << run.out;
    auto drums = readProgram (folder.file ("drums.xml"));
    ASSERT_NE (drums, nullptr);
    EXPECT_EQ (drums->getZones().size(), 62u);
    for (const int key : { 36, 38 })
    {
        int found = 0;
        for (const auto& zone : drums->getZones())
            if (zone->containsNote (key))
            {
                ++found;
                EXPECT_EQ (zone->getMinNote(), zone->getMaxNote()) << zone->getName();
                EXPECT_EQ (zone->getPlayMode(), SamplerEngine::PlayMode::Standard) << zone->getName();
            }
        EXPECT_GE (found, 1) << "key " << key;
    }

    // The hi-hats share an exclusive class: each cuts the others, and itself.
    EXPECT_EQ (run.out.find ("exclusiveClass"), std::string::npos) << run.out;
    std::int32_t hatClass = -1;
    for (const int key : { 42, 44, 46 })
        for (const auto& zone : drums->getZones())
            if (zone->containsNote (key))
            {
                EXPECT_NE (zone->getChokeGroup(), 0) << zone->getName();
                EXPECT_EQ (zone->getOffBy(), zone->getChokeGroup()) << zone->getName();
                if (hatClass < 0)
                    hatClass = zone->getChokeGroup();
                EXPECT_EQ (zone->getChokeGroup(), hatClass) << zone->getName();
            }
    // Played: the open hat (46) ends within a few milliseconds of the closed one (42).
    std::vector<float> left (64), right (64);
    SamplerEngine::BusTable buses (1);
    buses[0].active = true;
    buses[0].numSamples = 64;
    buses[0].channels = { left.data(), right.data() };
    drums->noteOn (46, 100);
    drums->render (buses, 48000.0, 120.0);
    drums->noteOn (42, 100);
    for (int block = 0; block < 8; ++block)
        drums->render (buses, 48000.0, 120.0);
    for (const auto* voice : drums->getVoices())
        EXPECT_NE (voice->getNote(), 46);
    EXPECT_FALSE (drums->getVoices().empty());

    run = runTool ({ "import", "--out", folder.path ("none.xml"), "--preset", "5:77", bankPath() });
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_NE (run.err.find ("no preset 5:77"), std::string::npos) << run.err;
    EXPECT_FALSE (folder.file ("none.xml").exists());
}

TEST (SoundFontImport, ANoteRendersAtItsPitchThroughASeamlessLoopAtTheReferenceLevel)
{
    REQUIRE_BANK();
    ScratchFolder folder;
    constexpr int note = 60;
    constexpr double rate = 44100.0;
    writeNote (folder.file ("note.mid"), note, 2.0);

    // The loop the note plays: its wrap is no bigger a step than the wave takes around it.
    const auto imported = runTool ({ "import", "--out", folder.path ("piano.xml"), "--preset", "0:0", bankPath() });
    ASSERT_EQ (imported.exitCode, 0) << imported.err;
    const auto piano = readProgram (folder.file ("piano.xml"));
    ASSERT_NE (piano, nullptr);
    const SamplerEngine::Zone* played = nullptr;
    for (const auto& zone : piano->getZones())
        if (zone->containsNote (note))
            played = zone.get();
    ASSERT_NE (played, nullptr);
    const auto& wave = *played->getWave();
    ASSERT_TRUE (wave.isLooped());
    const auto loopStart = wave.getLoopStart();
    const auto loopEnd = wave.getLoopEnd();
    ASSERT_GT (loopEnd, loopStart + 64);
    double largestStep = 0.0;
    for (auto i = loopEnd - 32; i + 1 < loopEnd; ++i)
        largestStep = std::max (largestStep, std::abs (double (wave.getSample (0, i + 1)) - wave.getSample (0, i)));
    for (auto i = loopStart; i < loopStart + 32; ++i)
        largestStep = std::max (largestStep, std::abs (double (wave.getSample (0, i + 1)) - wave.getSample (0, i)));
    const double wrapStep = std::abs (double (wave.getSample (0, loopStart)) - wave.getSample (0, loopEnd - 1));
    EXPECT_LE (wrapStep, 1.5 * largestStep + 1.0e-4) << "loop " << loopStart << "-" << loopEnd;

    // The render, by the bank on channel 1 (no program change: program 0): the note's pitch,
    // and a sustain after the sample's end (the loop playing) as loud as before it.
    const auto rendered = runTool ({ "render", "--soundfont", bankPath(), "--midi", folder.path ("note.mid"),
                                     "--out", folder.path ("ours.wav"), "--rate", "44100", "--bits", "24" });
    ASSERT_EQ (rendered.exitCode, 0) << rendered.err;
    EXPECT_NE (rendered.err.find ("channel 1: preset 0:0 \"Piano 1\""), std::string::npos) << rendered.err;
    const auto ours = readWav (folder.file ("ours.wav"));
    const double sampleSeconds = wave.getNumFrames() / static_cast<double> (wave.getSampleRate());
    const double expected = 440.0 * std::pow (2.0, (note - 69) / 12.0);
    const double pitch = fundamentalOf (monoMix (ours, 0.25, 0.45), rate, 150.0, 400.0);
    EXPECT_NEAR (centsBetween (pitch, expected), 0.0, 5.0) << pitch << " Hz";
    const double loopedPitch = fundamentalOf (monoMix (ours, sampleSeconds + 0.1, sampleSeconds + 0.3), rate, 150.0, 400.0);
    EXPECT_NEAR (centsBetween (loopedPitch, expected), 0.0, 5.0) << loopedPitch << " Hz in the loop";

    // The reference player, reverb and chorus off, no interpolation, gain 1, renders the same note.
    if (std::system ("command -v fluidsynth > /dev/null 2>&1") != 0)
        GTEST_FAIL() << "fluidsynth is missing (scripts/install-deps.sh --tests installs it)";
    folder.file ("reference.cfg").replaceWithText ("interp 0\n");
    const auto command = "fluidsynth -n -i -q -g 1 -r 44100 -R 0 -C 0 -o synth.reverb.active=0 -o synth.chorus.active=0 -f '"
                         + folder.path ("reference.cfg") + "' -F '" + folder.path ("reference.wav") + "' '" + bankPath() + "' '"
                         + folder.path ("note.mid") + "' > /dev/null 2>&1";
    ASSERT_EQ (std::system (command.c_str()), 0) << command;
    const auto reference = readWav (folder.file ("reference.wav"));
    const double referencePitch = fundamentalOf (monoMix (reference, 0.25, 0.45), rate, 150.0, 400.0);
    EXPECT_NEAR (centsBetween (pitch, referencePitch), 0.0, 5.0);
    const double ourLevel = rmsDecibels (ours, 0.0, 2.0);
    const double referenceLevel = rmsDecibels (reference, 0.0, 2.0);
    EXPECT_NEAR (ourLevel, referenceLevel, 3.0) << "ours " << ourLevel << " dB, reference " << referenceLevel << " dB";
}
