// Host state that carries sound: a multi with zones goes into one instance,
// out through its saved state into another, and both play it exactly as the
// engine does in this process.
#include "host/BlockRenderer.h"
#include "host/HostedPlugin.h"
#include "host/HostState.h"
#include "host/InProcessEngine.h"
#include "host/TestMulti.h"
#include "support/TestZones.h"

#include "engine/shaping/EnvelopeSettings.h"
#include "engine/shaping/FilterSettings.h"
#include "engine/shaping/LfoSettings.h"
#include "engine/zone/ModTypes.h"
#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/documents/DocumentWriter.h"

#include <gtest/gtest.h>

namespace
{
    using namespace HostTest;
    using namespace SamplerEngine;
    using juce::MidiMessage;

    void setEnvelope (EnvelopeSettings& envelope, double attack, double decay, double sustain, double release)
    {
        envelope.setAttack (attack);
        envelope.setDecay (decay);
        envelope.setSustain (sustain);
        envelope.setRelease (release);
    }

    void setFilter (Zone& zone, FilterType type, double cutoff, double resonance)
    {
        zone.getFilter()->setType (type);
        zone.getFilter()->setCutoff (cutoff);
        zone.getFilter()->setResonance (resonance);
    }

    /** Zones on four parts and four buses with most settings away from their
        defaults, so that a setting lost on the way changes the sound. Nothing
        random is heard: no LFO has a random phase or the Random waveform and no
        slot reads a Random source (each voice still draws its random value
        from rand(), unheard). The waves run at 48 kHz under a 44.1 kHz host.

        The document keeps envelope, LFO, filter and slot numbers as doubles but
        reads them back through a 32-bit float, so a value like 0.1 returns
        changed and a multi's first save differs from every later one. The
        values here are exact in a float: the document is already the one every
        later save writes, and the engine playing this multi in memory must
        match the plug-in that read it. */
    std::unique_ptr<Multi> makeRichMulti()
    {
        auto multi = std::make_unique<Multi>();

        auto lead = makeZone (makeSineWave (40, 96, 0.6, true), 48, 72, 60, PlayMode::Loop, 0);
        setEnvelope (*lead->getAEG(), 0.0625, 0.25, 0.75, 0.125);
        setEnvelope (*lead->getEG2(), 0.125, 0.375, 0.25, 0.25);
        setFilter (*lead, FilterType::LowPass, 0.25, 0.625);
        lead->getLfo (0)->setFrequency (5.0);
        TestSupport::routeSlot (*lead, 0, ModSource::EG2, ModDestination::FilterCutoff, 2.0);
        TestSupport::routeSlot (*lead, 1, ModSource::LFO1, ModDestination::Pitch, 0.375);
        TestSupport::routeSlot (*lead, 2, ModSource::Velocity, ModDestination::Amp, -30.0);
        TestSupport::routeSlot (*lead, 3, ModSource::ModWheel, ModDestination::FilterResonance, 40.0);
        lead->setPan (-0.25f);
        lead->setGain (0.9f);
        lead->setDetune (7.0f);
        multi->getPart (0)->addZone (std::move (lead));

        auto layer = makeZone (makeSineWave (30, 64, 0.3, true), 60, 84, 72, PlayMode::LoopUntilRelease, 0);
        layer->setReverse (true);
        layer->setMinVelocity (64);
        setFilter (*layer, FilterType::HighPass, 0.125, 0.25);
        multi->getPart (0)->addZone (std::move (layer));

        auto pluck = makeZone (makeSineWave (40, 120, 0.4, false), 0, 127, 50, PlayMode::Shot, 2);
        pluck->setKeyTrack (50.0f);
        auto& panLfo = *pluck->getLfo (1);
        panLfo.setWaveform (LfoWaveform::Sine);
        panLfo.setSyncEnabled (true);
        panLfo.setSyncBeats (1.0);
        TestSupport::routeSlot (*pluck, 0, ModSource::LFO2, ModDestination::Pan, 80.0);
        TestSupport::routeSlot (*pluck, 1, ModSource::ModWheel, ModDestination::Amp, -50.0, ModSource::Gate);
        multi->getPart (3)->addZone (std::move (pluck));

        auto pad = makeZone (makeSineWave (40, 100, 0.5, false), 30, 90, 60, PlayMode::Standard, 7);
        pad->setPitchBendRange (7.0f);
        setEnvelope (*pad->getAEG(), 0.375, 0.0, 1.0, 0.375);
        auto& stepLfo = *pad->getLfo (2);
        stepLfo.setWaveform (LfoWaveform::Custom);
        stepLfo.setSteps ({ 0.0, 1.0, -0.5, 0.25 });
        stepLfo.setFrequency (2.0);
        TestSupport::routeSlot (*pad, 0, ModSource::LFO3, ModDestination::Pitch, 1.0);
        TestSupport::routeSlot (*pad, 1, ModSource::RelNote, ModDestination::FilterCutoff, 1.5);
        setFilter (*pad, FilterType::LowPass, 0.375, 0.25);
        multi->getPart (9)->addZone (std::move (pad));

        // An 8-bit mono wave with a loop inside it.
        auto grit = TestSupport::makeZone ({ 3000, 22050, 1, 8, 500, 2500, true }, PlayMode::Loop, 67);
        grit->setOutputBus (5);
        // The playing settings travel with the state too: a cubic read and a
        // crossfade in that the note's velocity (127) is above.
        grit->setInterpolation (Interpolation::Cubic);
        grit->setFadeInLow (100);
        grit->setFadeInHigh (120);
        grit->setCrossfadeCurve (CrossfadeCurve::Linear);
        multi->getPart (15)->addZone (std::move (grit));

        // 24-bit stereo and 32-bit mono waves whose loops run through their last frame.
        for (const std::uint16_t bits : { 24, 32 })
        {
            auto wide = TestSupport::makeZone ({ 2000, 32000, static_cast<std::uint16_t> (bits == 24 ? 2 : 1), bits, 700, 2000, true },
                                               PlayMode::Loop, 67);
            wide->setOutputBus (5);
            wide->setGain (0.5f);
            if (bits == 24)
            {
                // The first of a round robin of three, a random range the note's draw lies in, a choke group.
                wide->setSequenceLength (3);
                wide->setSequencePosition (1);
                wide->setRandomLow (0.0f);
                wide->setRandomHigh (0.999f);
                wide->setChokeGroup (4);
                wide->setOffBy (9);
                wide->setInterpolation (Interpolation::Linear);
            }
            else
            {
                wide->setTrigger (Trigger::Release);   // sounds when the note ends
                wide->setFadeOutLow (120);
                wide->setFadeOutHigh (127);
            }
            multi->getPart (15)->addZone (std::move (wide));
        }
        return multi;
    }

    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;
    constexpr int numBlocks = 40;
    constexpr double tempo = 120.0;
    const int soundingBuses[] = { 0, 2, 5, 7 };

    std::vector<TimedMidi> makeSequence()
    {
        return {
            { 0, 0, MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
            { 0, 3, MidiMessage::noteOn (4, 62, (juce::uint8) 90) },
            { 0, 9, MidiMessage::noteOn (16, 67, (juce::uint8) 127) },
            { 3, 0, MidiMessage::noteOn (1, 72, (juce::uint8) 120) },
            { 3, 40, MidiMessage::controllerEvent (4, 1, 90) },
            { 5, 0, MidiMessage::pitchWheel (10, 3000) },
            { 5, 1, MidiMessage::noteOn (10, 55, (juce::uint8) 80) },
            { 8, 0, MidiMessage::noteOff (1, 60) },
            { 10, 0, MidiMessage::pitchWheel (1, 12000) },
            { 10, 100, MidiMessage::controllerEvent (1, 1, 40) },
            { 14, 0, MidiMessage::noteOff (1, 72) },
            { 14, 0, MidiMessage::noteOff (16, 67) },
            { 18, 0, MidiMessage::noteOff (10, 55) },
            { 20, 0, MidiMessage::noteOff (4, 62) },
            { 20, 0, MidiMessage::noteOn (1, 50, (juce::uint8) 70) },
            { 30, 0, MidiMessage::noteOff (1, 50) },
        };
    }

    juce::AudioBuffer<float> play (juce::AudioPluginInstance& instance)
    {
        BlockRenderer renderer (instance, sampleRate, blockSize);
        renderer.setTempo (tempo);
        return renderer.render (numBlocks, makeSequence());
    }

    /** The first sample at which two renderings differ, or -1. */
    int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int& channel)
    {
        for (channel = 0; channel < a.getNumChannels(); ++channel)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (a.getSample (channel, i) != b.getSample (channel, i))
                    return i;
        return -1;
    }

    void setState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
    {
        instance.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    }
}

TEST (PluginStateAudio, RestoredInstancePlaysSampleForSampleWhatTheSavingOneAndTheEnginePlay)
{
    const auto document = SamplerEngine::writeMultiDocument (*makeRichMulti());
    ASSERT_FALSE (document.empty());

    HostedPlugin plugin;
    const auto saving = plugin.createInstanceOrFail (sampleRate, blockSize);
    const auto restored = plugin.createInstanceOrFail (sampleRate, blockSize);
    ASSERT_NE (saving, nullptr);
    ASSERT_NE (restored, nullptr);

    setState (*saving, hostStateOf (*makeRichMulti()));
    juce::MemoryBlock saved;
    saving->getStateInformation (saved);
    setState (*restored, saved);

    // Both hold exactly the document the engine wrote.
    const juce::MemoryBlock documentBytes (document.data(), document.size());
    EXPECT_TRUE (processorStateOf (*saving) == documentBytes);
    EXPECT_TRUE (processorStateOf (*restored) == documentBytes);

    const auto fromSaving = play (*saving);
    const auto fromRestored = play (*restored);
    const auto inProcess = renderInProcess (makeRichMulti(), sampleRate, blockSize, numBlocks, makeSequence(), tempo);
    ASSERT_EQ (fromSaving.getNumChannels(), 16);

    int channel = 0;
    EXPECT_EQ (firstDifference (fromSaving, fromRestored, channel), -1) << "channel " << channel;
    EXPECT_EQ (firstDifference (inProcess, fromRestored, channel), -1) << "channel " << channel;

    EXPECT_TRUE (summarise (fromRestored).finite);
    for (int bus = 0; bus < 8; ++bus)
    {
        const bool sounding = std::find (std::begin (soundingBuses), std::end (soundingBuses), bus) != std::end (soundingBuses);
        const float peak = busPeak (fromRestored, bus, 0, fromRestored.getNumSamples());
        if (sounding)
            EXPECT_GT (peak, 0.01f) << "bus " << bus;
        else
            EXPECT_EQ (peak, 0.0f) << "bus " << bus;
    }
}

namespace
{
    // 30 MiB of 16-bit stereo frames, about 164 s at 48 kHz.
    constexpr std::uint32_t largeWaveFrames = 30u * 1024u * 1024u / 4u;

    /** A wave whose frames say where they are: the left sample holds the low 16
        bits of the frame number, the right one the bits above. */
    std::unique_ptr<WaveFile> makeFrameNumberWave (std::uint32_t frames)
    {
        std::vector<std::uint8_t> data (static_cast<std::size_t> (frames) * 4);
        for (std::uint32_t frame = 0; frame < frames; ++frame)
        {
            auto* bytes = data.data() + static_cast<std::size_t> (frame) * 4;
            bytes[0] = static_cast<std::uint8_t> (frame & 0xff);
            bytes[1] = static_cast<std::uint8_t> ((frame >> 8) & 0xff);
            bytes[2] = static_cast<std::uint8_t> ((frame >> 16) & 0xff);
            bytes[3] = static_cast<std::uint8_t> (frame >> 24);
        }
        return std::make_unique<WaveFile> (std::uint16_t { 2 }, 48000u, std::uint16_t { 16 }, frames, std::move (data), 0, frames - 1, false);
    }

    /** The frame a stereo output sample at unit level was read from. */
    std::int64_t frameNumberOf (float left, float right)
    {
        const auto low = static_cast<std::uint32_t> (static_cast<std::int32_t> (left * 32768.0f)) & 0xffffu;
        const auto high = static_cast<std::uint32_t> (static_cast<std::int32_t> (right * 32768.0f)) & 0xffffu;
        return static_cast<std::int64_t> ((high << 16) | low);
    }
}

TEST (PluginStateAudio, ThirtyMegabyteWaveTravelsThroughTheHostStateIntoANewInstanceAndPlaysWhole)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    constexpr int zoneBus = 4;
    // Root key 0, note 120: ten octaves up, 1024 frames per output sample, so
    // 7680 samples read the wave from end to end.
    constexpr int note = 120;
    constexpr std::uint32_t framesPerSample = 1024;
    constexpr int playedSamples = static_cast<int> (largeWaveFrames / framesPerSample);

    juce::MemoryBlock initialState;
    {
        auto multi = std::make_unique<Multi>();
        multi->getPart (5)->addZone (makeZone (makeFrameNumberWave (largeWaveFrames), 0, 127, 0, PlayMode::Standard, zoneBus));
        initialState = hostStateOf (*multi);
    }

    HostedPlugin plugin;
    const auto restored = plugin.createInstanceOrFail (rate, block);
    ASSERT_NE (restored, nullptr);
    juce::MemoryBlock savedDocument;
    {
        const auto saving = plugin.createInstanceOrFail (rate, block);
        ASSERT_NE (saving, nullptr);
        setState (*saving, initialState);
        initialState.reset();

        juce::MemoryBlock saved;
        saving->getStateInformation (saved);
        setState (*restored, saved);
        savedDocument = HostState::extractProcessorState (saved).value_or (juce::MemoryBlock {});
    }

    // The wave's 30 MiB travel as base64 text: the saved document is over 40
    // MB. (Reading the restored instance's state back as well would double the
    // test's time, nearly all of it in the host's XML and base64 code; playing
    // the whole wave below shows what the instance holds.)
    EXPECT_GT (savedDocument.getSize(), 40u * 1000u * 1000u);
    savedDocument.reset();

    BlockRenderer renderer (*restored, rate, block);
    const int numBlocks = playedSamples / block + 2;
    const auto audio = renderer.render (numBlocks, { { 0, 0, MidiMessage::noteOn (6, note, (juce::uint8) 127) } });

    // Every sample until the wave's end comes from the frame it should, the end included.
    const auto* left = audio.getReadPointer (zoneBus * 2);
    const auto* right = audio.getReadPointer (zoneBus * 2 + 1);
    for (int i = 0; i < playedSamples; ++i)
        ASSERT_EQ (frameNumberOf (left[i], right[i]), static_cast<std::int64_t> (i) * framesPerSample) << "sample " << i;

    // The voice ends at the wave's end, and nothing else sounds.
    EXPECT_EQ (busPeak (audio, zoneBus, playedSamples, audio.getNumSamples() - playedSamples), 0.0f);
    for (int bus = 0; bus < 8; ++bus)
        if (bus != zoneBus)
            EXPECT_EQ (busPeak (audio, bus, 0, audio.getNumSamples()), 0.0f) << "bus " << bus;
}
