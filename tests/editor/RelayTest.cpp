#include "editor/EditorFixture.h"

#include "engine/model/Part.h"
#include "engine/zone/Zone.h"
#include "gui/keyboard/UISectionSamplerKeyboard.h"
#include "gui/zones/UIPageZones.h"
#include "support/LockProbe.h"
#include "support/SineZones.h"

using TestSupport::EditorFixture;

namespace
{
    class RelayTest : public EditorFixture
    {
    protected:
        RelayTest()
        {
            for (std::size_t index = 0; index < 16; ++index)
                part (index).addZone (SineZones::makeZone ("sine", 0, 127));
        }

        // Each block followed by what the editor's timer does, which hands the
        // relayed notes to the keyboard's state (nothing while the editor is closed).
        void noteOn (int channel, int note)
        {
            render ({ juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100) });
            processor.playRelayedNotes();
        }
        void noteOff (int channel, int note)
        {
            render ({ juce::MidiMessage::noteOff (channel, note) });
            processor.playRelayedNotes();
        }

        std::size_t openGatesEverywhere()
        {
            std::size_t open = 0;
            for (std::size_t index = 0; index < 16; ++index)
                open += openGates (index);
            return open;
        }
    };
}

TEST_F (RelayTest, HostNotesHeldAcrossReopeningTheEditorStillEnd)
{
    struct Step { enum { On, Off, Reopen, Close } action; int channel = 1, note = 60; };
    struct Case { const char* name; std::vector<Step> steps; std::size_t voices; };
    const Case cases[] = {
        { "reopened once", { { Step::On }, { Step::Reopen }, { Step::Off } }, 1 },
        { "reopened twice", { { Step::On }, { Step::Reopen }, { Step::Reopen }, { Step::Off } }, 1 },
        { "closed, then reopened", { { Step::On }, { Step::Close }, { Step::Reopen }, { Step::Off } }, 1 },
        { "closed", { { Step::On }, { Step::Close }, { Step::Off } }, 1 },
        { "started with the editor closed", { { Step::Close }, { Step::On }, { Step::Reopen }, { Step::Off } }, 1 },
        { "several channels", { { Step::On, 1, 60 }, { Step::On, 5, 62 }, { Step::On, 16, 64 }, { Step::Reopen },
                                { Step::On, 5, 67 }, { Step::Reopen },
                                { Step::Off, 16, 64 }, { Step::Off, 1, 60 }, { Step::Off, 5, 67 }, { Step::Off, 5, 62 } }, 4 },
        { "struck again after reopening", { { Step::On }, { Step::Reopen }, { Step::On }, { Step::Off } }, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        reopenEditor();
        for (std::size_t index = 0; index < 16; ++index)
            part (index).clearVoices();

        std::size_t mostVoices = 0;
        for (const auto& step : c.steps)
        {
            switch (step.action)
            {
                case Step::On: noteOn (step.channel, step.note); break;
                case Step::Off: noteOff (step.channel, step.note); break;
                case Step::Reopen: reopenEditor(); break;
                case Step::Close: closeEditor(); break;
            }
            std::size_t voices = 0;
            for (std::size_t index = 0; index < 16; ++index)
                voices += part (index).getNumVoices();
            mostVoices = std::max (mostVoices, voices);
        }
        EXPECT_EQ (mostVoices, c.voices);   // every note-on played once
        EXPECT_EQ (openGatesEverywhere(), 0u);   // and every note-off arrived
    }
}

TEST_F (RelayTest, HostNotesReachTheEngineOnceThroughTheKeyboardAndLightItsKeys)
{
    noteOn (3, 70);
    EXPECT_EQ (part (2).getNumVoices(), 1u);
    EXPECT_EQ (keyboard().getNoteVelocity (2, 70), static_cast<int> (100.0f / 127.0f * 128.0f));
    EXPECT_TRUE (keyboard().getKeyboardState().isNoteOn (3, 70));
    noteOff (3, 70);
    EXPECT_EQ (openGates (2), 0u);
    EXPECT_EQ (keyboard().getNoteVelocity (2, 70), -1);
    EXPECT_FALSE (keyboard().getKeyboardState().isNoteOn (3, 70));
}


TEST_F (RelayTest, HostNotesThroughTheKeyboardTakeNoBlockingLockOnTheAudioThread)
{
    // The editor's keyboard is the relay; a mouse note is held meanwhile, so
    // the relay also meets the key it must refuse.
    const juce::Point<float> key60 { 50, 245 };
    TestSupport::MouseDriver::down (keyboard(), key60);
    const int held = keyboard().getHeldNote();
    ASSERT_GE (held, 0);
    editor().catchUpWithEngine();

    juce::MidiBuffer notes;
    for (int channel = 1; channel <= 16; ++channel)
    {
        for (int note = 55; note < 67; ++note)
            notes.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 90), note);
        for (int note = 55; note < 67; note += 3)
            notes.addEvent (juce::MidiMessage::noteOff (channel, note), 200 + note);
    }

    long blocking = -1;
    {
        auto midi = notes;
        const LockProbe::Counting locks;
        processor.processBlock (buffer, midi);
        blocking = locks.blockingLocks();
    }
    EXPECT_EQ (blocking, 0);

    editor().catchUpWithEngine();
    for (int note = 55; note < 67; ++note)
    {
        const bool stillOn = (note - 55) % 3 != 0;
        if (note == held)
            continue;   // the mouse's key: refused, and left to the mouse
        EXPECT_EQ (keyboard().getNoteVelocity (4, note) >= 0, stillOn) << note;
        EXPECT_EQ (keyboard().getKeyboardState().isNoteOn (5, note), stillOn) << note;
    }

    TestSupport::MouseDriver::up (keyboard(), key60, key60);
    juce::MidiBuffer offs;
    for (int channel = 1; channel <= 16; ++channel)
        for (int note = 55; note < 67; ++note)
            offs.addEvent (juce::MidiMessage::noteOff (channel, note), 0);
    processor.processBlock (buffer, offs);
    editor().catchUpWithEngine();
    render ({});
    EXPECT_EQ (openGatesEverywhere(), 0u);
    for (int note = 55; note < 67; ++note)
        EXPECT_FALSE (keyboard().getKeyboardState().isNoteOn (1, note)) << note;
}

TEST_F (RelayTest, AMouseNoteOnAKeyWhoseHostNoteIsStillBeingHandedOverEndsWithTheMouse)
{
    // The host plays and ends the key the mouse then presses, all before the
    // editor's timer hands the two host notes to the keyboard's state.
    const juce::Point<float> key60 { 50, 245 };
    render ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
    render ({ juce::MidiMessage::noteOff (1, 60) });
    TestSupport::MouseDriver::down (keyboard(), key60);
    ASSERT_EQ (keyboard().getHeldNote(), 60);
    editor().catchUpWithEngine();
    render ({});
    EXPECT_TRUE (keyboard().getKeyboardState().isNoteOn (1, 60));   // the mouse still holds it there
    EXPECT_EQ (openGates (0), 1u);

    TestSupport::MouseDriver::up (keyboard(), key60, key60);
    render ({});
    EXPECT_FALSE (keyboard().getKeyboardState().isNoteOn (1, 60));
    EXPECT_EQ (openGates (0), 0u);   // the mouse's note-off reached the engine
}
