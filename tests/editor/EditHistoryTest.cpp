#include "editor/ZoneMapFixture.h"

#include "engine/documents/DocumentWriter.h"
#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/zone/ModTypes.h"
#include "gui/framework/EditHistory.h"
#include "gui/sections/StepEditor.h"
#include "gui/sections/UIModSlot.h"
#include "gui/sections/UISectionAEG.h"
#include "gui/sections/UISectionFilter.h"
#include "gui/sections/UISectionLayering.h"
#include "gui/sections/UISectionLFO.h"
#include "gui/sections/UISectionModMatrix.h"
#include "gui/sections/UISectionNameRanges.h"
#include "gui/sections/UISectionOutput.h"
#include "gui/sections/UISectionPlaying.h"
#include "gui/zones/UIPageZones.h"
#include "support/TestZones.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace SamplerGUI;
using TestSupport::MouseDriver;
using juce::ModifierKeys;

namespace
{
    const auto rightButton = ModifierKeys (ModifierKeys::rightButtonModifier);
    const auto ctrlClick = ModifierKeys (ModifierKeys::leftButtonModifier | ModifierKeys::ctrlModifier);
    const juce::KeyPress undoKey ('z', ModifierKeys::commandModifier, 0);
    const juce::KeyPress redoKey ('z', ModifierKeys::commandModifier | ModifierKeys::shiftModifier, 0);
    const juce::KeyPress otherRedoKey ('y', ModifierKeys::commandModifier, 0);

    class EditHistoryFixture : public TestSupport::ZoneMapFixture
    {
    protected:
        EditHistoryFixture()
        {
            a = addZone ("a", 60, 62);
            b = addZone ("b", 64, 66);
            addZone ("other part", 40, 50, 0, 127, 0, 3);
        }

        std::string document() { return SamplerEngine::writeMultiDocument (processor.getMulti()); }

        /** A press of the mouse somewhere in the window, as the editor hears it
            for every child: a new step of the history begins. */
        void gesture() { editor().mouseDown (MouseDriver::event (editor(), { 1.0f, 1.0f }, { 1.0f, 1.0f })); }

        juce::Point<float> centreOf (SamplerEngine::Zone* zone) { return keyboard().zoneRect (*zone).getCentre().toFloat(); }
        /** A click on empty map space (no zone that high), then one on the zone: it alone is selected. */
        void select (SamplerEngine::Zone* zone)
        {
            pressAndRelease ({ 120.0f, 10.0f });
            pressAndRelease (centreOf (zone));
        }

        UIModSlot& firstModRow() { return *page().getModMatrixSection().getRows().front(); }

        SamplerEngine::Zone* a = nullptr;
        SamplerEngine::Zone* b = nullptr;
    };

    /** Equal, or where the two documents first part (documents are too long to print whole). */
    ::testing::AssertionResult sameDocument (const std::string& actual, const std::string& expected)
    {
        if (actual == expected)
            return ::testing::AssertionSuccess();
        std::size_t at = 0;
        while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
            ++at;
        const auto from = at < 80 ? 0 : at - 80;
        return ::testing::AssertionFailure() << "documents differ at " << at << ":\n  actual:   ..." << actual.substr (from, 160)
                                             << "\n  expected: ..." << expected.substr (from, 160);
    }

    struct Edit
    {
        const char* name;
        std::function<void()> make;
    };
}

// Every kind of edit the editor makes is one step: undone one by one, the
// saved multi goes back through every state it had, byte for byte; redone,
// forward again to the last one. Structural steps put back the very zone
// objects.
TEST_F (EditHistoryFixture, EveryEditIsOneStepAndUndoRestoresTheDocumentExactly)
{
    const std::vector<Edit> edits {
        { "gain slider", [&] { select (a); gesture(); page().getOutputSection().getGainSlider().setValue (-6.0, juce::sendNotificationSync); } },
        { "pan dragged through three values", [&] {
              gesture();
              for (const double value : { 10.0, 20.0, 30.0 })
                  page().getOutputSection().getPanSlider().setValue (value, juce::sendNotificationSync);
          } },
        { "attack slider", [&] { gesture(); page().getAEGSection().getSlider (0).setValue (0.25, juce::sendNotificationSync); } },
        { "filter type", [&] {
              gesture();
              auto& box = page().getFilterSection().getTypeBox();
              box.setSelectedItemIndex ((box.getSelectedItemIndex() + 1) % box.getNumItems(), juce::sendNotificationSync);
          } },
        { "rename", [&] { gesture(); page().getNameRangesSection().getNameLabel().setText ("renamed", juce::sendNotificationSync); } },
        { "low note cycle", [&] { gesture(); page().getNameRangesSection().getLowNoteCycle().choose (58); } },
        { "LFO waveform", [&] {
              gesture();
              auto& box = page().getLFOSection().getWaveformBox();
              box.setSelectedItemIndex ((box.getSelectedItemIndex() + 2) % box.getNumItems(), juce::sendNotificationSync);
          } },
        { "LFO rate field", [&] { gesture(); page().getLFOSection().getField (UISectionLFO::rate).choose (42); } },
        { "LFO sync switch", [&] { gesture(); page().getLFOSection().getSyncButton (UISectionLFO::delay).triggerClick(); runMessages(); } },
        { "step count", [&] { gesture(); page().getLFOSection().getStepEditor().getStepCountField().choose (7); } },
        { "steps drawn in one stroke", [&] {
              auto& steps = page().getLFOSection().getStepEditor();
              gesture();
              MouseDriver::down (steps, { 5.0f, 10.0f });
              MouseDriver::drag (steps, { 5.0f, 10.0f }, { 60.0f, 70.0f });
              MouseDriver::drag (steps, { 5.0f, 10.0f }, { 120.0f, 30.0f });
              MouseDriver::up (steps, { 5.0f, 10.0f }, { 120.0f, 30.0f });
          } },
        { "modulation destination", [&] {
              gesture();
              auto& box = firstModRow().getDestinationBox();
              box.setSelectedItemIndex ((box.getSelectedItemIndex() + 3) % box.getNumItems(), juce::sendNotificationSync);
          } },
        { "modulation amount", [&] { gesture(); firstModRow().getAmountField().choose (3); } },
        { "random high end", [&] { gesture(); page().getPlayingSection().getRandomHighCycle().choose (40); } },
        { "random low end pushing the high one along", [&] { gesture(); page().getPlayingSection().getRandomLowCycle().choose (60); } },
        { "interpolation box", [&] { gesture(); page().getLayeringSection().getInterpolationBox().setSelectedId (3, juce::sendNotificationSync); } },
        { "modulation slot on", [&] { gesture(); firstModRow().getEnableButton().triggerClick(); runMessages(); } },
        { "both zones dragged up two notes", [&] {
              select (a);
              MouseDriver::down (keyboard(), centreOf (b), ctrlClick);
              MouseDriver::up (keyboard(), centreOf (b), centreOf (b));
              gesture();
              const auto from = centreOf (a);
              dragThrough ({ from, from.translated (0.0f, -14.0f), from.translated (0.0f, -28.0f) });
          } },
        { "top edge of b dragged up", [&] {
              select (b);
              gesture();
              const auto top = keyboard().zoneRect (*b).getTopLeft().toFloat().translated (30.0f, 1.0f);
              dragThrough ({ top, top.translated (0.0f, -14.0f), top.translated (0.0f, -42.0f) });
          } },
        { "a moved to layer C", [&] {
              select (a);
              gesture();
              answerMenuWith ({ "Move to Layer", "C" });
              pressAndRelease (centreOf (a), rightButton);
              page().setCurrentLayer (0);
          } },
        { "two zones dropped", [&] {
              std::vector<std::unique_ptr<SamplerEngine::Zone>> dropped;
              dropped.push_back (TestSupport::makeZone ({}, SamplerEngine::PlayMode::Standard, 80));
              dropped.push_back (TestSupport::makeZone ({}, SamplerEngine::PlayMode::Standard, 81));
              editor().addZones (0, std::move (dropped));   // what a drop calls once its files are read
          } },
        { "b deleted with the Delete key", [&] {
              select (b);
              EXPECT_TRUE (keyboard().keyPressed (juce::KeyPress (juce::KeyPress::deleteKey), &editor()));
          } },
        { "a moved to part 5", [&] {
              page().setCurrentLayer (2);
              select (a);
              gesture();
              answerMenuWith ({ "Move to Part", "5" });
              pressAndRelease (centreOf (a), rightButton);
          } },
    };

    std::vector<std::string> documents { document() };
    for (const auto& edit : edits)
    {
        edit.make();
        documents.push_back (document());
        EXPECT_FALSE (documents.back() == documents[documents.size() - 2]) << edit.name << " changed nothing";
    }
    EXPECT_EQ (part (0).getZones().size(), 2u);    // b deleted, a moved away, two dropped
    EXPECT_EQ (part (4).getZones().size(), 1u);

    // Undone step by step: each undo goes back exactly one edit.
    for (auto step = edits.size(); step-- > 0;)
    {
        ASSERT_TRUE (editor().keyPressed (undoKey)) << edits[step].name;
        EXPECT_TRUE (sameDocument (document(), documents[step])) << "undoing " << edits[step].name;
    }
    EXPECT_FALSE (editor().getHistory().canUndo());
    ASSERT_EQ (part (0).getZones().size(), 2u);
    EXPECT_EQ (part (0).getZones()[0].get(), a);   // the very objects, at their places
    EXPECT_EQ (part (0).getZones()[1].get(), b);

    // Redone, with both redo keys, to the last state.
    for (std::size_t step = 0; step < edits.size(); ++step)
    {
        ASSERT_TRUE (editor().keyPressed (step % 2 == 0 ? redoKey : otherRedoKey)) << edits[step].name;
        EXPECT_TRUE (sameDocument (document(), documents[step + 1])) << "redoing " << edits[step].name;
    }
    EXPECT_FALSE (editor().getHistory().canRedo());
}

TEST_F (EditHistoryFixture, ADragOfOneControlIsOneStepAndTheNextPressBeginsAnother)
{
    select (a);
    auto& pan = page().getOutputSection().getPanSlider();
    const auto before = document();
    gesture();
    for (const double value : { 5.0, 15.0, 25.0 })
        pan.setValue (value, juce::sendNotificationSync);
    const auto afterFirstDrag = document();
    gesture();
    pan.setValue (35.0, juce::sendNotificationSync);

    auto& history = editor().getHistory();
    ASSERT_TRUE (history.undo());
    EXPECT_TRUE (sameDocument (document(), afterFirstDrag));
    ASSERT_TRUE (history.undo());
    EXPECT_TRUE (sameDocument (document(), before));
    EXPECT_FALSE (history.canUndo());
}

TEST_F (EditHistoryFixture, UndoShowsTheRestoredValuesAndSelectsZonesItPutsBack)
{
    select (a);
    gesture();
    page().getOutputSection().getGainSlider().setValue (-12.0, juce::sendNotificationSync);
    ASSERT_TRUE (editor().getHistory().undo());
    EXPECT_NEAR (page().getOutputSection().getGainSlider().getValue(), 0.0, 1e-9);

    ASSERT_TRUE (keyboard().keyPressed (juce::KeyPress (juce::KeyPress::deleteKey), &editor()));
    EXPECT_TRUE (keyboard().getSelection().empty());
    ASSERT_TRUE (editor().getHistory().undo());
    EXPECT_EQ (keyboard().getSelection(), zones ({ a }));
    EXPECT_EQ (sectionCopy(), zones ({ a }));
    ASSERT_TRUE (editor().getHistory().redo());
    EXPECT_TRUE (keyboard().getSelection().empty());
    EXPECT_FALSE (processor.getInstrument().getSoloState().contains (a));
}

TEST_F (EditHistoryFixture, ReplacingTheStructureClearsTheHistory)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    const std::vector<std::pair<const char*, std::function<void()>>> replacements {
        { "a restore on the message thread", [&] { processor.setStateInformation (state.getData(), static_cast<int> (state.getSize())); } },
        { "a restore on a host thread", [&] {
              std::thread host ([&] { processor.setStateInformation (state.getData(), static_cast<int> (state.getSize())); });
              host.join();
              editor().catchUpWithEngine();
          } },
    };
    for (const auto& [name, replace] : replacements)
    {
        auto* zone = part (0).getZones().front().get();
        select (zone);
        gesture();
        page().getOutputSection().getGainSlider().setValue (-3.0, juce::sendNotificationSync);
        ASSERT_TRUE (editor().getHistory().canUndo()) << name;
        replace();
        EXPECT_FALSE (editor().getHistory().canUndo()) << name;
        EXPECT_FALSE (editor().keyPressed (undoKey) && editor().getHistory().canRedo()) << name;
    }
}

TEST_F (EditHistoryFixture, KeysTheEditorDoesNotUseGoToTheHost)
{
    select (a);
    for (const auto& key : { juce::KeyPress (juce::KeyPress::spaceKey), juce::KeyPress ('a'), juce::KeyPress (juce::KeyPress::returnKey),
                             juce::KeyPress ('s', ModifierKeys::commandModifier, 0), juce::KeyPress (juce::KeyPress::F1Key) })
    {
        EXPECT_FALSE (keyboard().keyPressed (key, &editor())) << key.getTextDescription();
        EXPECT_FALSE (editor().keyPressed (key)) << key.getTextDescription();
    }
    EXPECT_TRUE (editor().keyPressed (undoKey));
    EXPECT_TRUE (editor().keyPressed (redoKey));
    EXPECT_TRUE (editor().keyPressed (otherRedoKey));
    EXPECT_EQ (part (0).getZones().size(), 2u);   // none of them deleted anything
}
