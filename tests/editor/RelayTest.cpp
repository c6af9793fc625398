#include "editor/EditorFixture.h"

#include "engine/model/Part.h"
#include "engine/zone/Zone.h"
#include "gui/keyboard/UISectionSamplerKeyboard.h"
#include "gui/zones/UIPageZones.h"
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

        void noteOn (int channel, int note) { render ({ juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100) }); }
        void noteOff (int channel, int note) { render ({ juce::MidiMessage::noteOff (channel, note) }); }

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
}

