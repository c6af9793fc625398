#include "editor/ZoneMapFixture.h"

#include "engine/model/Part.h"
#include "engine/voice/Voice.h"
#include "gui/zones/UIPageZones.h"
#include "support/TempDirectory.h"
#include "support/WavWriter.h"

#include <tuple>

using namespace SamplerGUI;
using TestSupport::MouseDriver;
using TestSupport::ZoneMapFixture;
using juce::ModifierKeys;

namespace
{
    const juce::Point<float> inA { 120, 235 };   // notes 60–62
    const juce::Point<float> inB { 120, 180 };   // notes 64–66
    const auto rightButton = ModifierKeys (ModifierKeys::rightButtonModifier);

    // Keys with lowestNote 36, clear of the black keys.
    const juce::Point<float> key60 { 50, 245 };
    const juce::Point<float> key62 { 50, 220 };
    const juce::Point<float> key64 { 50, 190 };

    /** Every note event a keyboard state passes on: (on, channel, note, velocity). */
    struct NoteRecorder : juce::MidiKeyboardState::Listener
    {
        using Event = std::tuple<bool, int, int, float>;
        void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override { events.emplace_back (true, channel, note, velocity); }
        void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override { events.emplace_back (false, channel, note, velocity); }
        std::vector<Event> events;
    };

    std::vector<const SamplerEngine::Zone*> soundingZones (SamplerEngine::Part& part)
    {
        std::vector<const SamplerEngine::Zone*> zones;
        for (auto* voice : part.getVoices())
            zones.push_back (voice->getZone());
        return zones;
    }
}

TEST_F (ZoneMapFixture, DroppedWavFilesBecomeZonesOnConsecutiveKeys)
{
    TestSupport::TempDirectory directory;
    const auto kick = directory.file ("Kick.WAV");
    const auto broken = directory.file ("broken.wav");
    const auto snare = directory.file ("snare.wav");
    TestSupport::writeWav16 (kick, 1, 44100, { 0, 1000, -1000, 0 });
    TestSupport::writeFile (broken, { 'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e' });
    TestSupport::writeWav16 (snare, 2, 48000, { 0, 0, 500, -500 });

    EXPECT_TRUE (keyboard().isInterestedInFileDrag ({ kick.c_str(), snare.c_str() }));
    EXPECT_FALSE (keyboard().isInterestedInFileDrag ({ kick.c_str(), snare.c_str(), directory.file ("notes.txt").c_str() }));

    page().setCurrentLayer (2);
    const juce::StringArray files { kick.c_str(), broken.c_str(), snare.c_str() };
    keyboard().fileDragEnter (files, 100, 250);
    EXPECT_EQ (keyboard().getDropNote(), 60);
    EXPECT_EQ (pixel (paintKeyboard(), 100, 242), 0xffffffffu);   // the row the files land on
    keyboard().filesDropped (files, 100, 500);                     // the position given with the drop is not used
    EXPECT_EQ (keyboard().getDropNote(), -1);
    keyboard().finishDrops();

    const auto& made = part (0).getZones();
    ASSERT_EQ (made.size(), 2u);
    const std::tuple<std::string, int> expected[] = { { "Kick", 60 }, { "snare", 61 } };
    for (std::size_t index = 0; index < made.size(); ++index)
    {
        const auto& zone = *made[index];
        EXPECT_EQ (zone.getName(), std::get<0> (expected[index]));
        EXPECT_EQ (zone.getBaseNote(), std::get<1> (expected[index]));
        EXPECT_EQ (zone.getMinNote(), std::get<1> (expected[index]));
        EXPECT_EQ (zone.getMaxNote(), std::get<1> (expected[index]));
        EXPECT_EQ (zone.getMinVelocity(), 0);
        EXPECT_EQ (zone.getMaxVelocity(), 127);
        EXPECT_EQ (zone.getLayer(), 2);
        EXPECT_NE (zone.getWave(), nullptr);
    }
    EXPECT_EQ (keyboard().getDropNote(), -1);
    EXPECT_TRUE (keyboard().getSelection().empty());   // new zones are not selected
}

TEST_F (ZoneMapFixture, MoveToPartEndsTheVoicesAndFollowsTheZones)
{
    auto* a = addZone ("a", 60, 62);
    auto* b = addZone ("b", 64, 66);
    render ({ juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), juce::MidiMessage::noteOn (1, 65, (juce::uint8) 100) });
    ASSERT_EQ (part (0).getNumVoices(), 2u);

    pressAndRelease (inA);
    pressAndRelease (inB, ModifierKeys (ModifierKeys::leftButtonModifier | ModifierKeys::ctrlModifier));
    answerMenuWith ({ "Move to Part", "5" });
    pressAndRelease (inA, rightButton);

    EXPECT_TRUE (menuShown);
    EXPECT_TRUE (part (0).getZones().empty());
    EXPECT_EQ (part (0).getNumVoices(), 0u);   // their voices ended in the old part
    ASSERT_EQ (part (4).getZones().size(), 2u);
    EXPECT_TRUE (part (4).containsZone (a));
    EXPECT_TRUE (part (4).containsZone (b));
    EXPECT_EQ (editor().getCurrentPart(), 4u);
    EXPECT_TRUE (editor().getPartButton (4).getToggleState());
    EXPECT_EQ (keyboard().getSelection(), zones ({ a, b }));
    EXPECT_EQ (keyboard().zoneAt (120, 235), a);   // shown on the new part
}

TEST_F (ZoneMapFixture, MoveToLayerAndDeleteFromTheMenu)
{
    auto* a = addZone ("a", 60, 62);
    auto* b = addZone ("b", 64, 66);
    pressAndRelease (inA);
    answerMenuWith ({ "Move to Layer", "C" });
    pressAndRelease (inA, rightButton);
    EXPECT_EQ (a->getLayer(), 2);
    EXPECT_EQ (b->getLayer(), 0);
    EXPECT_EQ (page().getCurrentLayer(), 2);
    EXPECT_EQ (keyboard().zoneAt (120, 235), a);
    EXPECT_EQ (keyboard().zoneAt (120, 180), nullptr);

    answerMenuWith ({ "Delete" });
    pressAndRelease (inA, rightButton);
    ASSERT_EQ (part (0).getZones().size(), 1u);
    EXPECT_EQ (part (0).getZones()[0].get(), b);
    EXPECT_TRUE (keyboard().getSelection().empty());
    EXPECT_TRUE (sectionCopy().empty());

    answerMenuWith ({ "Move to Part" });   // dismissed: nothing happens
    page().setCurrentLayer (0);
    pressAndRelease (inB, rightButton);
    EXPECT_EQ (part (0).getZones().size(), 1u);
    EXPECT_EQ (editor().getCurrentPart(), 0u);
}

TEST_F (ZoneMapFixture, DeleteKeyDeletesTheSelectionOnlyWithoutModifiers)
{
    addZone ("a", 60, 62);
    auto* b = addZone ("b", 64, 66);
    pressAndRelease (inA);

    // With a modifier Delete is not the editor's: it goes on to the host.
    for (const auto modifier : { ModifierKeys::shiftModifier, ModifierKeys::ctrlModifier, ModifierKeys::altModifier })
        EXPECT_FALSE (keyboard().keyPressed (juce::KeyPress (juce::KeyPress::deleteKey, modifier, 0), &editor()));
    EXPECT_EQ (part (0).getZones().size(), 2u);

    EXPECT_TRUE (keyboard().keyPressed (juce::KeyPress (juce::KeyPress::deleteKey), &editor()));
    ASSERT_EQ (part (0).getZones().size(), 1u);
    EXPECT_EQ (part (0).getZones()[0].get(), b);
    EXPECT_TRUE (keyboard().getSelection().empty());
    EXPECT_TRUE (sectionCopy().empty());
    EXPECT_FALSE (processor.getInstrument().getSoloState().contains (b));
}

TEST_F (ZoneMapFixture, MousePlaysTheCurrentPartsChannel)
{
    NoteRecorder recorder;
    keyboard().getKeyboardState().addListener (&recorder);
    editor().selectPart (2);

    // The velocity follows the height of the press on the key (see VelocityFollowsWhereTheKeyIsPressed).
    MouseDriver::down (keyboard(), key60);
    EXPECT_EQ (keyboard().getNoteVelocity (2, 60), 64);
    EXPECT_EQ (pixel (paintKeyboard(), 50, 245), 0xffff4040u);
    MouseDriver::drag (keyboard(), key60, key62);
    MouseDriver::drag (keyboard(), key60, { 100, 220 });   // off the keys: released
    MouseDriver::drag (keyboard(), key60, key62);          // and not pressed again
    MouseDriver::up (keyboard(), key60, key62);

    using Event = NoteRecorder::Event;
    const std::vector<Event> expected { { true, 3, 60, 64.0f / 127.0f }, { false, 3, 60, 0.0f }, { true, 3, 62, 61.0f / 127.0f }, { false, 3, 62, 0.0f } };
    EXPECT_EQ (recorder.events, expected);
    EXPECT_EQ (keyboard().getHeldNote(), -1);
    EXPECT_EQ (keyboard().getNoteVelocity (2, 62), -1);

    render ({ juce::MidiMessage::noteOn (3, 64, (juce::uint8) 100) });
    recorder.events.clear();
    MouseDriver::down (keyboard(), key64);   // lit by the host: clicking it does nothing
    MouseDriver::up (keyboard(), key64, key64);
    EXPECT_TRUE (recorder.events.empty());
    keyboard().getKeyboardState().removeListener (&recorder);
}

TEST_F (ZoneMapFixture, HostNotesAreRelayedExceptTheMouseHeldNote)
{
    addZone ("a", 50, 70, 0, 127, 0, 4);
    render ({ juce::MidiMessage::noteOn (1, 50, 1.0f), juce::MidiMessage::noteOn (2, 51, (juce::uint8) 64) });
    EXPECT_EQ (keyboard().getNoteVelocity (0, 50), 128);
    EXPECT_EQ (keyboard().getNoteVelocity (1, 51), 64);
    const auto image = paintKeyboard();
    EXPECT_EQ (pixel (image, 50, 390), 0xffff4040u);   // key 50 lit: part 0 is current
    EXPECT_EQ (pixel (image, 10, 375), 0xff000000u);   // key 51 sounds on another channel

    MouseDriver::down (keyboard(), key60);
    render ({ juce::MidiMessage::noteOn (5, 60, (juce::uint8) 100) });
    EXPECT_EQ (keyboard().getNoteVelocity (4, 60), -1);
    EXPECT_EQ (part (4).getNumVoices(), 0u);   // not relayed, so not played
    MouseDriver::up (keyboard(), key60, key60);

    render ({ juce::MidiMessage::noteOff (1, 50), juce::MidiMessage::noteOff (2, 51) });
    EXPECT_EQ (keyboard().getNoteVelocity (0, 50), -1);

    // A host note passed on before the mouse took the same note on another
    // channel still ends with its own note-off.
    render ({ juce::MidiMessage::noteOn (5, 62, (juce::uint8) 100) });
    ASSERT_EQ (openGates (4), 1u);
    MouseDriver::down (keyboard(), key62);
    render ({ juce::MidiMessage::noteOff (5, 62) });
    EXPECT_EQ (openGates (4), 0u);
    EXPECT_EQ (keyboard().getNoteVelocity (4, 62), -1);
    MouseDriver::up (keyboard(), key62, key62);
}

TEST_F (ZoneMapFixture, MouseNotesSoundAndSoloPlaysOnlyTheSelection)
{
    auto* a = addZone ("a", 60, 62);
    auto* other = addZone ("other", 58, 61, 0, 127, 1);   // on layer B: not on the map, but it sounds
    pressAndRelease (inA);

    click (page().getSoloButton());
    ASSERT_TRUE (page().isSolo());
    MouseDriver::down (keyboard(), key60);
    render();
    EXPECT_TRUE (editor().consumeRepaintRequest());   // a voice started: the zone lights at once
    EXPECT_EQ (soundingZones (part (0)), std::vector<const SamplerEngine::Zone*> { a });
    EXPECT_GT (buffer.getMagnitude (0, 0, blockSize), 0.0f);
    MouseDriver::up (keyboard(), key60, key60);
    render();
    EXPECT_EQ (openGates (0), 0u);

    click (page().getSoloButton());   // Solo off: every matching zone sounds
    MouseDriver::down (keyboard(), key60);
    render();
    EXPECT_EQ (soundingZones (part (0)), (std::vector<const SamplerEngine::Zone*> { a, other }));
    MouseDriver::up (keyboard(), key60, key60);
}
