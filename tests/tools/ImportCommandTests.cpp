// End-to-end tests of `zentraphine import`: SFZ instruments written here, with
// samples written here, imported by the built binary and read back.
#include "ToolTestSupport.h"

#include "engine/documents/DocumentReader.h"
#include "engine/model/Part.h"
#include "engine/shaping/EnvelopeState.h"
#include "engine/wave/WaveFile.h"
#include "engine/zone/Zone.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace ToolTests;

namespace
{
    std::unique_ptr<SamplerEngine::Part> readProgram (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
        return SamplerEngine::readProgramDocument (static_cast<const char*> (bytes.getData()), bytes.getSize());
    }

    /** A thousand frames of seeded noise: every frame different, so a trim or a decode off by one shows. */
    std::vector<std::int16_t> noise (int frames)
    {
        std::vector<std::int16_t> samples;
        std::uint32_t state = 12345;
        for (int i = 0; i < frames; ++i)
        {
            state = state * 1664525u + 1013904223u;
            samples.push_back (static_cast<std::int16_t> (static_cast<std::int32_t> (state >> 16) - 32768));
        }
        return samples;
    }

    TestSupport::Bytes bytesOf (const std::vector<std::int16_t>& samples, std::size_t first, std::size_t count)
    {
        return TestSupport::pcm16 (std::vector<std::int16_t> (samples.begin() + static_cast<std::ptrdiff_t> (first),
                                                              samples.begin() + static_cast<std::ptrdiff_t> (first + count)));
    }

    /** A 16-bit mono FLAC file of the samples, written with JUCE's FLAC writer. */
    void writeFlac (const juce::File& file, const std::vector<std::int16_t>& samples)
    {
        juce::FlacAudioFormat flac;
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        ASSERT_TRUE (stream->openedOk());
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();   // the writer owns it now
        std::vector<int> justified;
        for (auto s : samples)
            justified.push_back (static_cast<int> (s) * 65536);   // JUCE's writers take integers left-justified in 32 bits
        const int* channels[] = { justified.data(), nullptr };
        ASSERT_TRUE (writer->write (channels, static_cast<int> (justified.size())));
    }

    /** The envelope knob for a segment time (10 × knob² seconds). Documents keep settings as floats, so compare as floats. */
    double knob (double seconds) { return std::sqrt (seconds / 10.0); }
}

TEST (ImportCommand, SfzRegionsBecomeZonesAsWritten)
{
    ScratchFolder folder;
    ASSERT_TRUE (folder.file ("samples").createDirectory());
    const auto samples = noise (1000);
    TestSupport::writeWav16 (folder.path ("samples/soft a.wav"), 1, 44100, samples);
    TestSupport::writeWav16 (folder.path ("samples/loop.wav"), 1, 44100, samples, TestSupport::WavLoop { 100, 899 });
    writeFlac (folder.file ("samples/soft a.flac"), samples);

    folder.file ("piano.sfz").replaceWithText (
        "// made by the test\n"
        "<control> default_path=samples\\ note_offset=0\n"
        "<global> volume=-6\n"
        "<group> lovel=10 hivel=100 ampeg_attack=0.4 ampeg_sustain=50 ampeg_release=2.5 seq_length=2\n"
        "<region> sample=soft a.wav lokey=c3 hikey=e3 pitch_keycenter=d3 tune=-20 transpose=1 pan=-50 output=3\n"
        "         fil_type=hpf_2p cutoff=1000 loop_mode=one_shot\n"
        "<region> sample=loop.wav key=f#4 amplitude=50 volume=0 loop_mode=loop_sustain ampeg_hold=0.1 bend_up=1200\n"
        "         pitch_keytrack=50 offset=50 end=949 cutoff=20000 resonance=12\n"
        "<region> sample=missing.wav key=70\n"
        "<region> sample=soft a.flac key=72 loop_start=10 loop_end=19\n"
        "<region> sample=soft a.wav key=80 trigger=release\n"
        "<region> sample=soft a.wav key=81 seq_position=2\n"
        "<curve> v000=0 v127=1\n");

    const auto result = runTool ({ "import", "--out", folder.path ("piano.xml"), folder.path ("piano.sfz") });
    ASSERT_EQ (result.exitCode, 0) << result.err << result.out;
    for (const auto* line : { "zones made: 5, samples read: 5, PCM stored: 9800 bytes",
                              "approximated: ampeg_* with loop_mode=one_shot (a one-shot plays without the envelope) (1)",
                              "approximated: ampeg_hold (added to the attack) (1)",
                              "approximated: cutoff (above 16 kHz, held at 16 kHz) (1)",
                              "approximated: loop_mode=loop_sustain (the sound stops at the release instead of playing on) (1)",
                              "not mapped: <control> note_offset (1)", "not mapped: <curve> opcodes (2)",
                              "missing.wav: no such file: region skipped" })
        EXPECT_NE (result.out.find (line), std::string::npos) << "no \"" << line << "\" in\n" << result.out;
    // Release triggers and round robins are played now: neither counted nor left out.
    for (const auto* gone : { "seq_length", "seq_position", "trigger", "left out" })
        EXPECT_EQ (result.out.find (gone), std::string::npos) << gone << " in\n" << result.out;

    const auto part = readProgram (folder.file ("piano.xml"));
    ASSERT_NE (part, nullptr);
    const auto& zones = part->getZones();
    ASSERT_EQ (zones.size(), 5u);
    for (const auto& zone : zones)
        EXPECT_EQ (zone->getSequenceLength(), 2) << "the group's round robin of two";
    {
        SCOPED_TRACE ("release-trigger and round-robin regions");
        EXPECT_EQ (zones[3]->getMinNote(), 80);
        EXPECT_EQ (zones[3]->getTrigger(), SamplerEngine::Trigger::Release);
        EXPECT_EQ (zones[3]->getSequencePosition(), 1);
        EXPECT_EQ (zones[4]->getMinNote(), 81);
        EXPECT_EQ (zones[4]->getTrigger(), SamplerEngine::Trigger::Attack);
        EXPECT_EQ (zones[4]->getSequencePosition(), 2);
    }

    {
        SCOPED_TRACE ("one-shot region");
        const auto& zone = *zones[0];
        EXPECT_EQ (zone.getName(), "soft a");
        EXPECT_EQ (zone.getMinNote(), 48);
        EXPECT_EQ (zone.getMaxNote(), 52);
        EXPECT_EQ (zone.getBaseNote(), 50);
        EXPECT_EQ (zone.getMinVelocity(), 10);
        EXPECT_EQ (zone.getMaxVelocity(), 100);
        EXPECT_FLOAT_EQ (zone.getDetune(), 80.0f);
        EXPECT_FLOAT_EQ (zone.getGain(), static_cast<float> (std::pow (10.0, -6.0 / 20.0)));
        EXPECT_FLOAT_EQ (zone.getPan(), -0.5f);
        EXPECT_EQ (zone.getOutputBus(), 3);
        EXPECT_EQ (zone.getPlayMode(), SamplerEngine::PlayMode::Shot);
        EXPECT_EQ (zone.getLayer(), 0);
        EXPECT_FLOAT_EQ (static_cast<float> (zone.getAEG()->getAttack()), static_cast<float> (knob (0.4)));
        EXPECT_DOUBLE_EQ (zone.getAEG()->getDecay(), 0.0);
        EXPECT_DOUBLE_EQ (zone.getAEG()->getSustain(), 0.5);
        EXPECT_FLOAT_EQ (static_cast<float> (zone.getAEG()->getRelease()), static_cast<float> (knob (2.5)));
        EXPECT_NEAR (SamplerEngine::EnvelopeState::segmentTime (zone.getAEG()->getRelease()), 2.5, 1e-6);
        EXPECT_EQ (zone.getFilter()->getType(), SamplerEngine::FilterType::HighPass);
        EXPECT_FLOAT_EQ (static_cast<float> (zone.getFilter()->getCutoff()), static_cast<float> (999.0 / 15999.0));
        EXPECT_DOUBLE_EQ (zone.getFilter()->getResonance(), 0.0);
        ASSERT_NE (zone.getWave(), nullptr);
        EXPECT_EQ (zone.getWave()->getData(), bytesOf (samples, 0, 1000));
    }
    {
        SCOPED_TRACE ("looped region, trimmed");
        const auto& zone = *zones[1];
        EXPECT_EQ (zone.getMinNote(), 66);
        EXPECT_EQ (zone.getMaxNote(), 66);
        EXPECT_EQ (zone.getBaseNote(), 66);
        EXPECT_FLOAT_EQ (zone.getGain(), 0.5f);
        EXPECT_EQ (zone.getPlayMode(), SamplerEngine::PlayMode::LoopUntilRelease);
        EXPECT_FLOAT_EQ (static_cast<float> (zone.getAEG()->getAttack()), static_cast<float> (knob (0.5)));
        EXPECT_FLOAT_EQ (zone.getPitchBendRange(), 12.0f);
        EXPECT_FLOAT_EQ (zone.getKeyTrack(), 50.0f);
        EXPECT_EQ (zone.getFilter()->getType(), SamplerEngine::FilterType::LowPass);
        EXPECT_DOUBLE_EQ (zone.getFilter()->getCutoff(), 1.0);
        // 12 dB over the pass band: the damping of a two-pole peak of 12 dB (Q ≈ 3.98).
        const double g = std::pow (10.0, 12.0 / 20.0);
        const double q = std::sqrt ((g * g + std::sqrt (g * g * g * g - g * g)) / 2.0);
        EXPECT_NEAR (zone.getFilter()->getResonance(), 1.0 - (1.0 / q - 0.1) / (std::sqrt (2.0) - 0.1), 1e-6);
        const auto& wave = *zone.getWave();
        EXPECT_EQ (wave.getData(), bytesOf (samples, 50, 900));
        EXPECT_TRUE (wave.isLooped());
        EXPECT_EQ (wave.getLoopStart(), 50u);
        EXPECT_EQ (wave.getLoopEnd(), 850u);
    }
    {
        SCOPED_TRACE ("FLAC region, loop from the SFZ");
        const auto& zone = *zones[2];
        EXPECT_EQ (zone.getName(), "soft a");
        EXPECT_EQ (zone.getMinNote(), 72);
        EXPECT_EQ (zone.getPlayMode(), SamplerEngine::PlayMode::Standard);
        const auto& wave = *zone.getWave();
        EXPECT_EQ (wave.getBitsPerSample(), 16);
        EXPECT_EQ (wave.getSampleRate(), 44100);
        EXPECT_EQ (wave.getData(), bytesOf (samples, 0, 1000));
        EXPECT_EQ (wave.getLoopStart(), 10u);
        EXPECT_EQ (wave.getLoopEnd(), 20u);
    }
}

TEST (ImportCommand, SfzAlternativesGroupsReleaseTriggersAndCrossfadesBecomePlayingSettings)
{
    ScratchFolder folder;
    TestSupport::writeWav16 (folder.path ("hat.wav"), 1, 44100, noise (100));

    struct Case
    {
        const char* opcodes;
        std::function<void (const SamplerEngine::Zone&)> check;
        const char* reportLine;   // or none
    };
    using SamplerEngine::Zone;
    const Case cases[] = {
        { "seq_length=4 seq_position=3", [] (const Zone& z) { EXPECT_EQ (z.getSequenceLength(), 4); EXPECT_EQ (z.getSequencePosition(), 3); }, nullptr },
        { "seq_length=500", [] (const Zone& z) { EXPECT_EQ (z.getSequenceLength(), Zone::maximumSequenceLength); }, nullptr },
        { "lorand=0.25 hirand=0.5", [] (const Zone& z) { EXPECT_EQ (z.getRandomLow(), 0.25f); EXPECT_EQ (z.getRandomHigh(), 0.5f); }, nullptr },
        { "group=3 off_by=2", [] (const Zone& z) { EXPECT_EQ (z.getChokeGroup(), 3); EXPECT_EQ (z.getOffBy(), 2); }, nullptr },
        { "trigger=release", [] (const Zone& z) { EXPECT_EQ (z.getTrigger(), SamplerEngine::Trigger::Release); }, nullptr },
        { "trigger=release_key", [] (const Zone& z) { EXPECT_EQ (z.getTrigger(), SamplerEngine::Trigger::Release); },
          "approximated: trigger=release_key (sounds when the note ends: after the sustain pedal, too) (1)" },
        { "trigger=first", [] (const Zone& z) { EXPECT_EQ (z.getTrigger(), SamplerEngine::Trigger::Attack); },
          "approximated: trigger=first (played at every note-on) (1)" },
        { "trigger=sideways", [] (const Zone& z) { EXPECT_EQ (z.getTrigger(), SamplerEngine::Trigger::Attack); },
          "not mapped: trigger (value not understood) (1)" },
        { "xfin_lovel=10 xfin_hivel=50 xfout_lovel=90 xfout_hivel=127", [] (const Zone& z)
          {
              EXPECT_EQ (z.getFadeInLow(), 10);
              EXPECT_EQ (z.getFadeInHigh(), 50);
              EXPECT_EQ (z.getFadeOutLow(), 90);
              EXPECT_EQ (z.getFadeOutHigh(), 127);
              EXPECT_EQ (z.getCrossfadeCurve(), SamplerEngine::CrossfadeCurve::EqualPower);
              EXPECT_DOUBLE_EQ (z.crossfadeGain (30), std::sqrt (0.5));
          }, nullptr },
        { "xfin_lovel=0 xfin_hivel=100 xf_velcurve=gain", [] (const Zone& z)
          {
              EXPECT_EQ (z.getCrossfadeCurve(), SamplerEngine::CrossfadeCurve::Linear);
              EXPECT_DOUBLE_EQ (z.crossfadeGain (25), 0.25);
          }, nullptr },
        { "", [] (const Zone& z)
          {
              EXPECT_EQ (z.getSequenceLength(), 1);
              EXPECT_EQ (z.getRandomLow(), 0.0f);
              EXPECT_EQ (z.getRandomHigh(), 1.0f);
              EXPECT_EQ (z.getChokeGroup(), 0);
              EXPECT_EQ (z.getOffBy(), 0);
              EXPECT_EQ (z.crossfadeGain (1), 1.0);
          }, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.opcodes);
        folder.file ("hat.sfz").replaceWithText (std::string ("<region> sample=hat.wav key=42 ") + c.opcodes + "\n");
        const auto result = runTool ({ "import", "--out", folder.path ("hat.xml"), folder.path ("hat.sfz") });
        ASSERT_EQ (result.exitCode, 0) << result.err << result.out;
        EXPECT_NE (result.out.find ("zones made: 1"), std::string::npos) << result.out;
        if (c.reportLine != nullptr)
        {
            EXPECT_NE (result.out.find (c.reportLine), std::string::npos) << result.out;
        }
        const auto part = readProgram (folder.file ("hat.xml"));
        ASSERT_NE (part, nullptr);
        ASSERT_EQ (part->getZones().size(), 1u);
        c.check (*part->getZones().front());
    }
}

TEST (ImportCommand, AnImportedNotePlaysSampleForSampleAsTheDroppedWave)
{
    ScratchFolder folder;
    writeSineWav (folder.file ("tone.wav"), 2, 20000, 44100.0, 330.0);
    folder.file ("tone.sfz").replaceWithText ("<region> sample=tone.wav key=60\n");
    writeMidiFile (folder.file ("song.mid"), { { 1, 60, 0.0, 1.0 }, { 1, 64, 0.5, 1.5 } }, 2.0);

    ASSERT_EQ (runTool ({ "import", "--out", folder.path ("imported.xml"), folder.path ("tone.sfz") }).exitCode, 0);
    ASSERT_EQ (runTool ({ "program", "--out", folder.path ("dropped.xml"), folder.path ("tone.wav") }).exitCode, 0);
    for (const auto* name : { "imported", "dropped" })
    {
        const auto rendered = runTool ({ "render", "--program", folder.path (std::string (name) + ".xml"), "--midi",
                                         folder.path ("song.mid"), "--out", folder.path (std::string (name) + ".wav"), "--float" });
        ASSERT_EQ (rendered.exitCode, 0) << rendered.err;
    }

    const auto imported = readWav (folder.file ("imported.wav"));
    const auto dropped = readWav (folder.file ("dropped.wav"));
    ASSERT_EQ (imported.samples.getNumSamples(), dropped.samples.getNumSamples());
    ASSERT_EQ (imported.samples.getNumChannels(), 2);
    float peak = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < imported.samples.getNumSamples(); ++i)
        {
            ASSERT_EQ (imported.samples.getSample (channel, i), dropped.samples.getSample (channel, i)) << channel << ", " << i;
            peak = std::max (peak, std::abs (imported.samples.getSample (channel, i)));
        }
    EXPECT_GT (peak, 0.1f) << "the note sounds";
}

TEST (ImportCommand, RefusesWhatItCannotImportAndWritesNothing)
{
    ScratchFolder folder;
    ASSERT_TRUE (folder.file ("a folder.wav").createDirectory());
    folder.file ("hostile.sfz").replaceWithText ("<region> sample=/dev/zero key=60\n<region> sample=a folder.wav key=61\n"
                                                 "<region> sample=../../../../../../../../dev/zero\n#include \"/dev/zero\"\n");
    folder.file ("bank.sf2").replaceWithText ("RIFF");
    folder.file ("notes.txt").replaceWithText ("<region> sample=a.wav");

    struct Case
    {
        std::vector<std::string> arguments;
        int exitCode;
        std::vector<std::string> said;
    };
    const std::vector<Case> cases {
        { { "import", "--out", folder.path ("out.xml"), folder.path ("hostile.sfz") }, 1,
          { "/dev/zero: not a regular file: region skipped", "a folder.wav: a folder, not a file: region skipped",
            "#include \"/dev/zero\": no such file", "no zones" } },
        { { "import", "--out", folder.path ("out.xml"), folder.path ("bank.sf2") }, 1, { "not a SoundFont 2 bank" } },
        { { "import", "--out", folder.path ("out.xml"), folder.path ("notes.txt") }, 2, { "not a format zentraphine imports" } },
        { { "import", "--out", folder.path ("out.xml"), folder.path ("none.sfz") }, 1, { "none.sfz: no such file" } },
        { { "import", "--out", folder.path ("out.wav"), folder.path ("hostile.sfz") }, 2, { "a name ending in .xml" } },
        { { "import", folder.path ("hostile.sfz") }, 2, { "missing --out" } },
    };
    for (const auto& c : cases)
    {
        const auto result = runTool (c.arguments);
        SCOPED_TRACE (c.arguments.back());
        EXPECT_EQ (result.exitCode, c.exitCode) << result.out << result.err;
        for (const auto& text : c.said)
            EXPECT_NE ((result.out + result.err).find (text), std::string::npos) << "no \"" << text << "\" in\n" << result.out << result.err;
    }
    EXPECT_FALSE (folder.file ("out.xml").exists());
    EXPECT_FALSE (folder.file ("out.wav").exists());
}
