#include "editor/SectionFixture.h"

#include "engine/shaping/EnvelopeSettings.h"
#include "engine/shaping/FilterSettings.h"
#include "engine/shaping/LfoSettings.h"
#include "engine/zone/ModMatrix.h"
#include "engine/zone/ModSlot.h"
#include "gui/sections/UISectionAEG.h"
#include "gui/sections/UISectionEG2.h"
#include "gui/sections/UISectionFilter.h"
#include "gui/sections/UISectionLFO.h"
#include "gui/sections/UISectionModMatrix.h"

#include <atomic>
#include <functional>
#include <thread>

using namespace SamplerEngine;
using SamplerGUI::UISectionLFO;
using TestSupport::MouseDriver;
using TestSupport::SectionFixture;

namespace
{
    /** An edit made in a section on the selected zone, and the same setting given to a zone directly. */
    struct EngineCase
    {
        const char* name;
        std::function<void (SamplerGUI::UIPageZones&)> inSection;
        std::function<void (Zone&)> direct;
        /** Heard in the very next block; an LFO's new course reaches the pitch one evaluation later. */
        bool heardInTheNextBlock = true;
    };

    void choose (juce::ComboBox& box, int id)
    {
        box.setSelectedId (id, juce::sendNotificationSync);
    }

    /** What a drag that lands on the item does: the field shows it and tells its listeners. */
    void turn (SamplerGUI::CycleComponent& field, int index)
    {
        field.choose (index);
    }

    /** Every zone starts like this: LFO 1 bends the pitch, EG2 takes amplitude away. */
    void shapeForListening (Zone& zone)
    {
        auto& matrix = *zone.getModMatrix();
        matrix.getSlot (0)->setEnabled (true);
        matrix.getSlot (0)->setSource (ModSource::LFO1);
        matrix.getSlot (0)->setDestination (ModDestination::Pitch);
        matrix.getSlot (0)->setAmount (2.0);
        matrix.getSlot (1)->setEnabled (true);
        matrix.getSlot (1)->setSource (ModSource::EG2);
        matrix.getSlot (1)->setDestination (ModDestination::Amp);
        matrix.getSlot (1)->setAmount (-50.0);
    }

    const EngineCase engineCases[] = {
        { "AEG",
          [] (auto& page) { page.getAEGSection().getSlider (2).setValue (0.5, juce::sendNotificationSync); },
          [] (Zone& zone) { zone.getAEG()->setSustain (0.5); } },
        { "EG2",
          [] (auto& page) {
              page.getEG2Section().getSlider (1).setValue (0.2, juce::sendNotificationSync);
              page.getEG2Section().getSlider (2).setValue (0.25, juce::sendNotificationSync);
          },
          [] (Zone& zone) {
              zone.getEG2()->setDecay (0.2);
              zone.getEG2()->setSustain (0.25);
          } },
        { "Filter",
          [] (auto& page) {
              auto& filter = page.getFilterSection();
              choose (filter.getTypeBox(), static_cast<int> (FilterType::LowPass));
              filter.getCutoffSlider().setValue (0.05, juce::sendNotificationSync);
              filter.getResonanceSlider().setValue (0.6, juce::sendNotificationSync);
          },
          [] (Zone& zone) {
              zone.getFilter()->setType (FilterType::LowPass);
              zone.getFilter()->setCutoff (0.05);
              zone.getFilter()->setResonance (0.6);
          } },
        { "LFO",
          [] (auto& page) {
              auto& lfo = page.getLFOSection();
              choose (lfo.getWaveformBox(), static_cast<int> (LfoWaveform::Sine));
              turn (lfo.getField (UISectionLFO::rate), 749);
          },
          [] (Zone& zone) {
              zone.getLfo (0)->setWaveform (LfoWaveform::Sine);
              zone.getLfo (0)->setFrequency (749 * 0.01 + 0.01);   // what the field's item 749 stands for
          },
          false },
        { "StepEditor",
          [] (auto& page) {
              auto& lfo = page.getLFOSection();
              choose (lfo.getWaveformBox(), static_cast<int> (LfoWaveform::Custom));
              turn (lfo.getField (UISectionLFO::rate), 999);
              turn (lfo.getStepEditor().getStepCountField(), 2);
              MouseDriver::down (lfo.getStepEditor(), { 200.0f, 10.0f });
          },
          [] (Zone& zone) {
              auto& lfo = *zone.getLfo (0);
              lfo.setWaveform (LfoWaveform::Custom);
              lfo.setFrequency (999 * 0.01 + 0.01);
              lfo.setSteps ({ 1.0, -1.0, 1.0 - 2.0 * 10 / 88 });
          },
          false },
        { "ModSlot",
          [] (auto& page) {
              auto& row = *page.getModMatrixSection().getRows()[2];
              row.getEnableButton().setToggleState (true, juce::sendNotificationSync);
              choose (row.getSourceBox(), static_cast<int> (ModSource::Velocity));
              choose (row.getDestinationBox(), static_cast<int> (ModDestination::Pan));
              turn (row.getAmountField(), 1500);
          },
          [] (Zone& zone) {
              auto& slot = *zone.getModMatrix()->getSlot (2);
              slot.setEnabled (true);
              slot.setSource (ModSource::Velocity);
              slot.setDestination (ModDestination::Pan);
              slot.setAmount (1500 * 0.1 + -100.0);   // what the field's item 1500 stands for
          } },
    };

    class SectionEditThroughEngine : public SectionFixture,
                                     public ::testing::WithParamInterface<EngineCase>
    {
    };

    bool sameBus (const juce::AudioBuffer<float>& buffer, int a, int b)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (buffer.getSample (2 * a + channel, i) != buffer.getSample (2 * b + channel, i))
                    return false;
        return true;
    }
}

// Three parts play the same zone into buses 1-3. The section edits part 1's
// zone, part 2's zone is given the same setting directly, part 3's keeps its
// own: from the next block on the first two sound alike and unlike the third.
TEST_P (SectionEditThroughEngine, SectionEditSoundsAsTheSameSettingGivenDirectly)
{
    std::vector<Zone*> zones;
    for (std::size_t p = 0; p < 3; ++p)
    {
        zones.push_back (addZones (1, p)[0]);
        zones.back()->setOutputBus (static_cast<std::int32_t> (p));
        shapeForListening (*zones.back());
    }
    selectAll();   // part 1 is current: only its zone

    render ({ juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), juce::MidiMessage::noteOn (2, 64, (juce::uint8) 90),
              juce::MidiMessage::noteOn (3, 64, (juce::uint8) 90) });
    render();
    ASSERT_TRUE (sameBus (buffer, 0, 1));
    ASSERT_GT (buffer.getMagnitude (0, 0, blockSize), 0.01f);

    GetParam().inSection (page());
    GetParam().direct (*zones[1]);

    bool differs = false;
    for (int block = 0; block < 24; ++block)
    {
        render();
        ASSERT_TRUE (sameBus (buffer, 0, 1)) << "block " << block;
        differs = differs || ! sameBus (buffer, 0, 2);
        if (block == 0 && GetParam().heardInTheNextBlock)
            EXPECT_TRUE (differs) << "sounding voices take the edit at their next block";
    }
    EXPECT_TRUE (differs);
}

INSTANTIATE_TEST_SUITE_P (Sections, SectionEditThroughEngine, ::testing::ValuesIn (engineCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// A host restores a state on its own thread and frees every zone the editor
// shows. Until the editor catches up, every section's edit finds its access
// stale and touches nothing; then all of them let go of the old zones.
TEST_F (SectionFixture, EditsAfterAStateRestoreOnAnotherThreadTouchNoZone)
{
    addZones (1);
    selectAll();
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    std::thread host ([&] { processor.setStateInformation (state.getData(), static_cast<int> (state.getSize())); });
    host.join();

    auto& lfo = page().getLFOSection();
    auto& row = *page().getModMatrixSection().getRows()[0];
    page().getAEGSection().getSlider (0).setValue (0.7, juce::sendNotificationSync);
    page().getFilterSection().getCutoffSlider().setValue (0.3, juce::sendNotificationSync);
    choose (page().getFilterSection().getTypeBox(), static_cast<int> (FilterType::HighPass));
    choose (lfo.getWaveformBox(), static_cast<int> (LfoWaveform::Pulse));
    turn (lfo.getField (UISectionLFO::rate), 10);
    // No message loop runs here: the editor's timer would catch up at once.
    lfo.getSyncButton (UISectionLFO::delay).setToggleState (true, juce::sendNotificationSync);
    lfo.getChooserButton (2).setToggleState (true, juce::sendNotificationSync);
    lfo.getStepEditor().getQuantizeButton().setToggleState (true, juce::sendNotificationSync);
    turn (lfo.getStepEditor().getStepCountField(), 7);
    MouseDriver::down (lfo.getStepEditor(), { 10.0f, 10.0f });
    lfo.getStepEditor().createComponentSnapshot (lfo.getStepEditor().getLocalBounds());
    row.getEnableButton().setToggleState (true, juce::sendNotificationSync);
    choose (row.getDestinationBox(), static_cast<int> (ModDestination::Pitch));
    turn (row.getAmountField(), 3);

    const auto& restored = *part (0).getZones().at (0);
    EXPECT_EQ (restored.getAEG()->getAttack(), 0.0);
    EXPECT_EQ (restored.getFilter()->getType(), FilterType::None);
    EXPECT_EQ (restored.getLfo (0)->getWaveform(), LfoWaveform::Triangle);
    EXPECT_EQ (restored.getLfo (0)->getNumSteps(), 2u);
    EXPECT_FALSE (restored.getModMatrix()->getSlot (0)->isEnabled());

    editor().catchUpWithEngine();
    EXPECT_TRUE (page().getModMatrixSection().getRows().empty());
    EXPECT_FALSE (page().getAEGSection().getSlider (0).isVisible());
    EXPECT_FALSE (lfo.getStepEditor().isVisible());
}

// Host notes render on their own thread while the step editor redraws steps,
// changes the step count and the sections edit envelopes, filter, LFO and
// slots of the sounding zone (run under ThreadSanitizer).
TEST_F (SectionFixture, StepEditorAndSectionsEditWhileHostNotesRender)
{
    auto& zone = *addZones (1)[0];
    shapeForListening (zone);
    zone.getLfo (0)->setWaveform (LfoWaveform::Custom);
    zone.getLfo (0)->setFrequency (10.0);
    selectAll();

    std::atomic<bool> editing { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> out (16, blockSize);
        for (int note = 0; editing.load() || note < 64; ++note)
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 40 + note % 40, (juce::uint8) 100), 0);
            midi.addEvent (juce::MidiMessage::noteOff (1, 40 + (note + 37) % 40), 0);
            processor.processBlock (out, midi);
            blocks.fetch_add (1);
        }
    });

    while (blocks.load() == 0)
        std::this_thread::yield();   // the edits start once notes are sounding

    auto& lfo = page().getLFOSection();
    auto& steps = lfo.getStepEditor();
    auto& row = *page().getModMatrixSection().getRows()[3];
    row.getEnableButton().setToggleState (true, juce::sendNotificationSync);
    choose (row.getSourceBox(), static_cast<int> (ModSource::LFO1));
    choose (row.getDestinationBox(), static_cast<int> (ModDestination::FilterCutoff));
    for (int i = 0; i < 400; ++i)
    {
        turn (steps.getStepCountField(), (i * 7) % 128);
        MouseDriver::drag (steps, { 0.0f, 0.0f }, { static_cast<float> ((i * 13) % 272), static_cast<float> ((i * 5) % 89) });
        turn (steps.getQuantizeField(), i % 32);
        if (i % 10 == 0)
            steps.getQuantizeButton().setToggleState (i % 20 == 0, juce::sendNotificationSync);
        page().getAEGSection().getSlider (i % 4).setValue ((i % 11) / 10.0, juce::sendNotificationSync);
        page().getFilterSection().getCutoffSlider().setValue ((i % 13) / 12.0, juce::sendNotificationSync);
        choose (page().getFilterSection().getTypeBox(), 1 + i % 3);
        turn (lfo.getField (UISectionLFO::fadeIn), i % 50);
        turn (row.getAmountField(), (i * 17) % 193);
    }
    editing.store (false);
    audio.join();

    EXPECT_GE (blocks.load(), 64);
    const auto stepsNow = zone.getLfo (0)->getSteps();
    EXPECT_EQ (stepsNow.size(), static_cast<std::size_t> ((399 * 7) % 128 + 1));
}
