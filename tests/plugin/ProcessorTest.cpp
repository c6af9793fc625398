#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/voice/Voice.h"
#include "engine/zone/Zone.h"
#include "persistence/XmlDocument.h"
#include "plugin/PluginProcessor.h"
#include "support/AllocationProbe.h"
#include "support/LockProbe.h"
#include "support/SineZones.h"

#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <mutex>
#include <thread>

using namespace SamplerEngine;

namespace
{
    constexpr int blockSize = 512;

    struct FixedTempo : juce::AudioPlayHead
    {
        double bpm = 93.0;
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            return info;
        }
    };

    /** Stands in for the editor's keyboard: passes every host note on and
        remembers which, so that exactly their note-offs follow. */
    struct TestRelay : SamplerGUI::HostNoteRelay
    {
        juce::MidiKeyboardState state;
        std::array<std::bitset<128>, 16> passedOn {};
        int noteOns = 0, noteOffs = 0;
        bool relayHostNoteOn (int channel, int note, float) noexcept override
        {
            ++noteOns;
            passedOn[(std::size_t) channel - 1].set ((std::size_t) note);
            return true;
        }
        bool relayHostNoteOff (int channel, int note, float) noexcept override
        {
            ++noteOffs;
            const bool passed = passedOn[(std::size_t) channel - 1].test ((std::size_t) note);
            passedOn[(std::size_t) channel - 1].reset ((std::size_t) note);
            return passed;
        }
    };

    struct ProcessorFixture : ::testing::Test
    {
        PluginProcessor processor;
        juce::AudioBuffer<float> buffer { 16, blockSize };

        ProcessorFixture() { processor.prepareToPlay (48000.0, blockSize); }

        Part& part (std::size_t index) { return *processor.getMulti().getPart (index); }

        void render (juce::MidiBuffer midi = {})
        {
            processor.processBlock (buffer, midi);
        }

        void renderMessages (std::initializer_list<juce::MidiMessage> messages, int samplePosition = 0)
        {
            juce::MidiBuffer midi;
            for (const auto& message : messages)
                midi.addEvent (message, samplePosition);
            render (midi);
        }

        std::size_t openGates (std::size_t index)
        {
            std::size_t open = 0;
            for (const auto* voice : part (index).getVoices())
                open += voice->isGateOpen() ? 1 : 0;
            return open;
        }
    };
}

TEST_F (ProcessorFixture, FixedAnswersAndBusLayout)
{
    EXPECT_EQ (processor.getName(), "Zentraphine");
    EXPECT_EQ (processor.getProgramName (0), "Zentraphine");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 8);
    for (int bus = 0; bus < 8; ++bus)
    {
        EXPECT_EQ (processor.getBus (false, bus)->getName(), "Output " + juce::String (bus + 1));
        EXPECT_EQ (processor.getBus (false, bus)->getCurrentLayout(), juce::AudioChannelSet::stereo());
        EXPECT_TRUE (processor.getBus (false, bus)->isEnabled());
    }
}

TEST_F (ProcessorFixture, AcceptsMonoOrStereoMainOutputOnly)
{
    auto layout = processor.getBusesLayout();
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::create5point1();
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout));
}

TEST_F (ProcessorFixture, TempoComesFromThePlayHeadOrDefaultsTo120)
{
    render();
    EXPECT_EQ (processor.getLastTempo(), 120.0);
    FixedTempo playHead;
    processor.setPlayHead (&playHead);
    render();
    EXPECT_EQ (processor.getLastTempo(), 93.0);
    processor.setPlayHead (nullptr);
}

TEST_F (ProcessorFixture, PitchWheelAndControllersReachTheirPart)
{
    struct Case { int value; double expected; };
    for (const auto& c : { Case { 8192, 6.103888176767214e-05 }, Case { 0, -1.0 }, Case { 16383, 1.0 } })
    {
        renderMessages ({ juce::MidiMessage::pitchWheel (5, c.value) });
        EXPECT_DOUBLE_EQ (part (4).getPitchBend(), c.expected) << c.value;
    }

    renderMessages ({ juce::MidiMessage::controllerEvent (3, 1, 127), juce::MidiMessage::controllerEvent (3, 74, 64) });
    EXPECT_EQ (part (2).getModWheel(), 1.0);
    double value = 0.0;
    ASSERT_TRUE (part (2).getController (74, value));
    EXPECT_DOUBLE_EQ (value, 64.0 / 127.0);
    EXPECT_EQ (part (1).getModWheel(), 0.0);
}

TEST_F (ProcessorFixture, NotesPlayWithTheEditorClosed)
{
    part (0).addZone (SineZones::makeZone ("a", 60, 60));
    part (0).addZone (SineZones::makeZone ("b", 60, 60));

    // An event acts at its sample of the block.
    constexpr int noteAt = 100;
    renderMessages ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }, noteAt);
    ASSERT_EQ (part (0).getNumVoices(), 2u);
    for (int i = 0; i < noteAt; ++i)
        ASSERT_EQ (buffer.getSample (0, i), 0.0f) << i;
    EXPECT_NE (buffer.getSample (0, noteAt + 10), 0.0f);

    // A second note-on of a held note starts a second set; one note-off releases all.
    renderMessages ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
    EXPECT_EQ (openGates (0), 4u);
    renderMessages ({ juce::MidiMessage::noteOff (1, 60) });
    EXPECT_EQ (openGates (0), 0u);
}

TEST_F (ProcessorFixture, VelocityZeroNoteOnReleasesAndUnknownNoteOffsAreDropped)
{
    TestRelay relay;
    processor.attachRelay (relay, relay.state);
    part (0).addZone (SineZones::makeZone ("a", 0, 127));

    renderMessages ({ juce::MidiMessage::noteOff (1, 61), juce::MidiMessage::noteOff (2, 60) });
    EXPECT_EQ (relay.noteOffs, 0);   // never on for that channel: reaches nothing

    renderMessages ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) });
    EXPECT_EQ (openGates (0), 1u);
    renderMessages ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0) });
    EXPECT_EQ (openGates (0), 0u);
    EXPECT_EQ (relay.noteOffs, 1);
    processor.detachRelay();
}

TEST_F (ProcessorFixture, EveryVelocityArrivesUnchanged)
{
    part (0).addZone (SineZones::makeZone ("a", 0, 127));
    for (int velocity = 1; velocity <= 127; ++velocity)
    {
        renderMessages ({ juce::MidiMessage::noteOn (1, velocity % 128, (juce::uint8) velocity) });
        const auto& voices = part (0).getVoices();
        ASSERT_FALSE (voices.empty());
        bool found = false;
        for (const auto* voice : voices)
            found = found || (voice->getNote() == velocity % 128 && voice->getVelocity() == velocity);
        EXPECT_TRUE (found) << velocity;
        renderMessages ({ juce::MidiMessage::noteOff (1, velocity % 128) });
        part (0).clearVoices();

        // As a keyboard state hands it on: the velocity times 1/127, which for
        // some values lies just below velocity / 127.
        const auto asKeyboardsGiveIt = juce::MidiMessage::noteOn (1, 60, (juce::uint8) velocity).getFloatVelocity();
        processor.handleNoteOn (nullptr, 1, 60, asKeyboardsGiveIt);
        renderMessages ({});
        ASSERT_EQ (part (0).getVoices().size(), 1u) << velocity;
        EXPECT_EQ (part (0).getVoices()[0]->getVelocity(), velocity);
        part (0).clearVoices();
    }
}

TEST_F (ProcessorFixture, RelayCarriesHostNotesExactlyOnce)
{
    part (0).addZone (SineZones::makeZone ("a", 0, 127));
    TestRelay relay;
    processor.attachRelay (relay, relay.state);

    renderMessages ({ juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) });
    EXPECT_EQ (relay.noteOns, 1);
    EXPECT_EQ (part (0).getNumVoices(), 1u);   // not twice
    renderMessages ({ juce::MidiMessage::noteOff (1, 64) });
    EXPECT_EQ (openGates (0), 0u);
    processor.detachRelay();
}

TEST_F (ProcessorFixture, SwitchingTheRelayWhileNotesAreHeldLeavesNoneHanging)
{
    part (0).addZone (SineZones::makeZone ("a", 0, 127));
    TestRelay relay;

    // Started directly, released after the relay appeared.
    renderMessages ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
    processor.attachRelay (relay, relay.state);
    renderMessages ({ juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100) });
    EXPECT_EQ (part (0).getNumVoices(), 2u);
    renderMessages ({ juce::MidiMessage::noteOff (1, 60) });
    EXPECT_EQ (openGates (0), 1u);

    // Started through the relay, released after it went away.
    processor.detachRelay();
    renderMessages ({ juce::MidiMessage::noteOff (1, 62) });
    EXPECT_EQ (openGates (0), 0u);

    // And without a relay, notes play directly again, once.
    renderMessages ({ juce::MidiMessage::noteOn (1, 70, (juce::uint8) 100) });
    EXPECT_EQ (openGates (0), 1u);
}

TEST_F (ProcessorFixture, NotesPlayedOnTheMessageThreadArriveAtTheNextBlock)
{
    part (3).addZone (SineZones::makeZone ("a", 0, 127));
    TestRelay relay;
    processor.attachRelay (relay, relay.state);

    // The editor's keyboard plays into its own state on this (message) thread.
    relay.state.noteOn (4, 50, 1.0f);
    EXPECT_EQ (part (3).getNumVoices(), 0u);   // queued, not applied under the keyboard lock
    render();
    ASSERT_EQ (part (3).getNumVoices(), 1u);
    EXPECT_EQ (part (3).getVoices()[0]->getVelocity(), 127);
    relay.state.noteOff (4, 50, 1.0f);
    render();
    EXPECT_EQ (openGates (3), 0u);
    processor.detachRelay();
}

TEST_F (ProcessorFixture, MonoMainBusSilencesItsZones)
{
    auto layout = processor.getBusesLayout();
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    ASSERT_TRUE (processor.setBusesLayout (layout));
    processor.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> monoBuffer (processor.getTotalNumOutputChannels(), blockSize);

    part (0).addZone (SineZones::makeZone ("a", 0, 127));
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    processor.processBlock (monoBuffer, midi);

    EXPECT_EQ (part (0).getNumVoices(), 0u);   // ended in its first block
    EXPECT_EQ (monoBuffer.getMagnitude (0, blockSize), 0.0f);
    EXPECT_TRUE (processor.consumeRepaintRequest());
    EXPECT_FALSE (processor.consumeRepaintRequest());
}

TEST_F (ProcessorFixture, ZoneDeletedRemovesTheZoneAndItsVoices)
{
    part (1).addZone (SineZones::makeZone ("a", 0, 127));
    auto* zone = part (1).getZones()[0].get();
    renderMessages ({ juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100) });
    ASSERT_TRUE (part (1).isZoneSounding (zone));

    processor.zoneDeleted (1, zone);
    EXPECT_TRUE (part (1).getZones().empty());
    EXPECT_EQ (part (1).getNumVoices(), 0u);
}

TEST_F (ProcessorFixture, EditorReferenceIsForgottenWhenItCloses)
{
    EXPECT_EQ (processor.getEditor(), nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (processor.getEditor(), editor.get());
    EXPECT_EQ (editor->getWidth(), 1024);
    EXPECT_EQ (editor->getHeight(), 640);
    processor.editorBeingDeleted (editor.get());   // what the host wrapper does first
    editor.reset();
    EXPECT_EQ (processor.getEditor(), nullptr);
}

namespace
{
    /** A multi with zones on two parts, one of them retuned, as a host would save it. */
    juce::MemoryBlock savedStateWithZones (PluginProcessor& processor)
    {
        auto& multi = processor.getMulti();
        multi.getPart (0)->addZone (SineZones::makeZone ("pad", 48, 72));
        multi.getPart (6)->addZone (SineZones::makeZone ("lead", 60, 84, PlayMode::LoopUntilRelease));
        multi.getPart (6)->getZones()[0]->setDetune (25.0f);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    std::vector<std::string> zoneNames (PluginProcessor& processor)
    {
        std::vector<std::string> names;
        for (std::size_t index = 0; index < 16; ++index)
            for (const auto& zone : processor.getMulti().getPart (index)->getZones())
                names.push_back (std::to_string (index) + ":" + zone->getName());
        return names;
    }
}

TEST_F (ProcessorFixture, StateRestoresTheWholeMultiOnAnotherInstance)
{
    const auto state = savedStateWithZones (processor);
    ASSERT_GT (state.getSize(), 0u);
    EXPECT_NE (static_cast<const char*> (state.getData())[state.getSize() - 1], '\0');   // no terminator

    PluginProcessor restored;
    restored.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_EQ (zoneNames (restored), (std::vector<std::string> { "0:pad", "6:lead" }));
    EXPECT_EQ (restored.getMulti().getPart (6)->getZones()[0]->getDetune(), 25.0f);
    EXPECT_EQ (restored.getMulti().getOwner(), &restored.getInstrument());

    juce::MemoryBlock again;
    restored.getStateInformation (again);
    EXPECT_EQ (again, state);
}

TEST_F (ProcessorFixture, StateBlockHoldsExactlyTheMultisDocument)
{
    // Streamed into the host's block: the bytes of the whole tree dumped at
    // once, whatever the block held before, however far it had to grow.
    auto& multi = processor.getMulti();
    multi.getPart (0)->addZone (SineZones::makeZone ("caf\xC3\xA9 <&>", 48, 72));
    multi.getPart (9)->addZone (std::make_unique<Zone> ("long", SineZones::makeSineWave (3'000'000), 0, 127, 0));
    const auto expected = Persistence::xmlToText (multi.toXml());

    for (const std::size_t previous : { std::size_t { 0 }, std::size_t { 100 }, expected.size() * 2 })
    {
        juce::MemoryBlock state (previous, true);
        processor.getStateInformation (state);
        EXPECT_EQ (state.getSize(), expected.size()) << previous;
        EXPECT_TRUE (state.matches (expected.data(), expected.size())) << previous;
    }
}

TEST_F (ProcessorFixture, BadStateLeavesTheInstrumentAsItWas)
{
    const auto state = savedStateWithZones (processor);
    const auto* before = &processor.getMulti();
    const auto names = zoneNames (processor);

    juce::Random random (42);
    std::vector<char> noise (4096);
    for (auto& byte : noise)
        byte = static_cast<char> (random.nextInt (256));

    const std::string text (static_cast<const char*> (state.getData()), state.getSize());
    const std::string program = "<?xml version=\"1.0\"?>\n<part num=\"0\"><samples/></part>\n";
    const std::vector<std::string> badStates {
        std::string (noise.begin(), noise.end()),
        text.substr (0, text.size() / 2),
        text.substr (0, text.size() - 3),
        program,
    };
    for (const auto& bad : badStates)
    {
        processor.setStateInformation (bad.data(), static_cast<int> (bad.size()));
        EXPECT_EQ (&processor.getMulti(), before);
        EXPECT_EQ (zoneNames (processor), names);
    }
    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (&processor.getMulti(), before);
}

TEST_F (ProcessorFixture, FreshInstanceStateRestoresToSixteenEmptyParts)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    PluginProcessor restored;
    restored.getMulti().getPart (3)->addZone (SineZones::makeZone ("old", 0, 127));
    restored.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_TRUE (zoneNames (restored).empty());
    EXPECT_EQ (restored.getMulti().getNumParts(), 16u);
}

TEST_F (ProcessorFixture, EditorPaintsItsFixedWindow)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    ASSERT_EQ (image.getWidth(), 1024);
    ASSERT_EQ (image.getHeight(), 640);
    for (const auto& point : { juce::Point<int> (0, 0), juce::Point<int> (600, 16), juce::Point<int> (1023, 639) })
        EXPECT_EQ (image.getPixelAt (point.x, point.y).getARGB(), 0xff000000u) << point.toString();
    processor.editorBeingDeleted (editor.get());
}

TEST_F (ProcessorFixture, VoiceUpkeepOnTheMessageThreadReadiesTheNextLargeChord)
{
    constexpr std::size_t zones = 600;
    for (std::size_t i = 0; i < zones; ++i)
        part (0).addZone (SineZones::makeZone ("layer", 0, 127));
    const auto& pool = processor.getMulti().getVoicePool();

    renderMessages ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
    ASSERT_EQ (part (0).getNumVoices(), zones);

    // The processor's timer tops the pool up again: room for one more note on every zone.
    for (int round = 0; round < 200 && pool.getNumIdle() < zones; ++round)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    ASSERT_GE (pool.getNumIdle(), zones);

    const auto made = pool.getNumVoices();
    renderMessages ({ juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100) });
    EXPECT_EQ (part (0).getNumVoices(), 2 * zones);
    EXPECT_EQ (pool.getNumVoices(), made);   // no voice had to be made on the audio thread
}

TEST_F (ProcessorFixture, TheLockProbeSeesTheLocksItMustCount)
{
    // The probe itself: a std::mutex, a JUCE critical section and a JUCE
    // keyboard state's note calls each take a blocking lock; a try-lock is
    // counted apart.
    std::mutex mutex;
    juce::CriticalSection section;
    juce::MidiKeyboardState state;
    const LockProbe::Counting locks;
    mutex.lock();
    mutex.unlock();
    section.enter();
    section.exit();
    state.noteOn (1, 60, 1.0f);
    state.noteOff (1, 60, 0.0f);
    EXPECT_GE (locks.blockingLocks(), 4);
    if (mutex.try_lock())
        mutex.unlock();
    EXPECT_EQ (locks.tryLocks(), 1);
}

TEST_F (ProcessorFixture, HostNotesTakeNoBlockingLockAndAllocateNothingOnTheAudioThread)
{
    for (std::size_t index = 0; index < 16; ++index)
        part (index).addZone (SineZones::makeZone ("a", 0, 127));

    juce::MidiBuffer notes;
    for (int channel = 1; channel <= 16; ++channel)
    {
        for (int note = 40; note < 52; ++note)
            notes.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) (note + channel)), note);
        notes.addEvent (juce::MidiMessage::noteOn (channel, 44, (juce::uint8) 0), 200);   // velocity 0: a note-off
        notes.addEvent (juce::MidiMessage::noteOff (channel, 100), 210);   // a key nobody holds
        notes.addEvent (juce::MidiMessage::pitchWheel (channel, 9000), 220);
        notes.addEvent (juce::MidiMessage::controllerEvent (channel, 1, 64), 230);
        for (int note = 40; note < 52; note += 2)
            notes.addEvent (juce::MidiMessage::noteOff (channel, note), 300 + note);
    }

    struct Case { const char* name; bool withRelay; };
    for (const auto& c : { Case { "played directly", false }, Case { "through a relay", true } })
    {
        SCOPED_TRACE (c.name);
        TestRelay relay;
        if (c.withRelay)
            processor.attachRelay (relay, relay.state);

        // A first round warms the engine (voices made, maps sized), then the second is counted.
        long blocking = -1, tries = -1, allocations = -1;
        for (int round = 0; round < 2; ++round)
        {
            auto midi = notes;
            const LockProbe::Counting locks;
            const AllocationProbe::Counting allocationCount;
            processor.processBlock (buffer, midi);
            blocking = locks.blockingLocks();
            tries = locks.tryLocks();
            allocations = allocationCount.count();
            for (int channel = 1; channel <= 16; ++channel)
                for (int note = 40; note < 52; ++note)
                    renderMessages ({ juce::MidiMessage::noteOff (channel, note) });
            processor.playRelayedNotes();
        }
        EXPECT_EQ (blocking, 0);
        EXPECT_LE (tries, 3);   // the engine and the user-note queue, never waiting
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (relay.noteOns, c.withRelay ? 2 * 16 * 12 : 0);
        for (std::size_t index = 0; index < 16; ++index)
            EXPECT_EQ (openGates (index), 0u) << index;

        if (c.withRelay)
        {
            // What the relay passed on reached its keyboard state on the message thread, and ended there too.
            EXPECT_EQ (processor.getDroppedRelayedNotes(), 0u);
            for (int note = 40; note < 52; ++note)
                EXPECT_FALSE (relay.state.isNoteOn (5, note)) << note;
            processor.detachRelay();
        }
        for (std::size_t index = 0; index < 16; ++index)
            part (index).clearVoices();
    }
}

TEST_F (ProcessorFixture, RelayedHostNotesReachTheRelayStateOnTheMessageThreadOnly)
{
    part (0).addZone (SineZones::makeZone ("a", 0, 127));
    TestRelay relay;
    processor.attachRelay (relay, relay.state);

    renderMessages ({ juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) });
    EXPECT_TRUE (processor.isHostNoteOn (1, 64));
    EXPECT_FALSE (relay.state.isNoteOn (1, 64));   // not yet: the audio thread only handed it over
    processor.playRelayedNotes();
    EXPECT_TRUE (relay.state.isNoteOn (1, 64));
    render();
    EXPECT_EQ (part (0).getNumVoices(), 1u);   // playing it into the state queued nothing more

    renderMessages ({ juce::MidiMessage::noteOff (1, 64) });
    EXPECT_FALSE (processor.isHostNoteOn (1, 64));
    processor.playRelayedNotes();
    EXPECT_FALSE (relay.state.isNoteOn (1, 64));
    EXPECT_EQ (openGates (0), 0u);

    // Handed over but not yet played when the relay goes: dropped with it.
    renderMessages ({ juce::MidiMessage::noteOn (1, 65, (juce::uint8) 100) });
    processor.detachRelay();
    TestRelay next;
    processor.attachRelay (next, next.state);
    processor.playRelayedNotes();
    EXPECT_FALSE (next.state.isNoteOn (1, 65));
    renderMessages ({ juce::MidiMessage::noteOff (1, 65) });
    EXPECT_EQ (openGates (0), 0u);   // ended directly: the new relay never carried it
    processor.detachRelay();
}
