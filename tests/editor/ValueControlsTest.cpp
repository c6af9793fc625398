#include "editor/SectionFixture.h"

#include "engine/shaping/EnvelopeSettings.h"
#include "engine/shaping/FilterSettings.h"
#include "engine/shaping/LfoSettings.h"
#include "engine/zone/ModTypes.h"
#include "gui/framework/EditorColours.h"
#include "gui/framework/ValueSlider.h"
#include "gui/sections/UIModSlot.h"
#include "gui/sections/UISectionAEG.h"
#include "gui/sections/UISectionFilter.h"
#include "gui/sections/UISectionLFO.h"
#include "gui/sections/UISectionModMatrix.h"
#include "gui/sections/UISectionNameRanges.h"
#include "gui/sections/UISectionOutput.h"

#include <cmath>
#include <functional>

using namespace SamplerGUI;
using SamplerEngine::Zone;
using TestSupport::MouseDriver;
using TestSupport::SectionFixture;

namespace
{
    const juce::KeyPress undoKey ('z', juce::ModifierKeys::commandModifier, 0);

    juce::MouseWheelDetails wheelNotch (float deltaY)
    {
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = deltaY;
        return wheel;
    }

    void turnWheel (CycleComponent& cycle, float deltaY, juce::ModifierKeys modifiers = {})
    {
        cycle.mouseWheelMove (MouseDriver::event (cycle, { 4.0f, 4.0f }, { 4.0f, 4.0f }, modifiers), wheelNotch (deltaY));
    }

    /** A typed text, the setting it reaches in the zone and the value it should have there. */
    struct TypedCase
    {
        const char* what;
        std::function<bool (UIPageZones&, const juce::String&)> type;
        const char* text;
        std::function<double (const Zone&)> setting;
        double expected;
    };

    bool typeInto (ValueSlider& slider, const juce::String& text)
    {
        // As the user does: a double-click opens the field, Return hands it over.
        slider.mouseDoubleClick (MouseDriver::event (slider, { 2.0f, 2.0f }, { 2.0f, 2.0f }));
        if (! slider.getEntry().isOpen())
            return false;
        slider.getEntry().getEditor().setText (text, false);
        slider.getEntry().getEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);   // the field hears its Return as a posted message
        return ! slider.getEntry().isOpen();
    }

    bool typeInto (CycleComponent& cycle, const juce::String& text)
    {
        cycle.mouseDoubleClick (MouseDriver::event (cycle, { 2.0f, 2.0f }, { 2.0f, 2.0f }));
        if (! cycle.getEntry().isOpen())
            return false;
        cycle.getEntry().getEditor().setText (text, false);
        cycle.getEntry().getEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return ! cycle.getEntry().isOpen();
    }

    const TypedCase typedCases[] = {
        { "attack in seconds (10 × knob²)", [] (UIPageZones& p, const juce::String& t) { return typeInto (p.getAEGSection().getSlider (0), t); },
          "2.5 s", [] (const Zone& z) { return z.getAEG()->getAttack(); }, 0.5 },
        { "release in milliseconds", [] (UIPageZones& p, const juce::String& t) { return typeInto (p.getAEGSection().getSlider (3), t); },
          "250ms", [] (const Zone& z) { return z.getAEG()->getRelease(); }, 0.158 },   // sqrt (0.025), on the slider's 0.001 grid
        { "cutoff in kilohertz (1 + 15999 × knob)", [] (UIPageZones& p, const juce::String& t) { return typeInto (p.getFilterSection().getCutoffSlider(), t); },
          "1.2kHz", [] (const Zone& z) { return z.getFilter()->getCutoff(); }, 0.075 },
        { "resonance in percent", [] (UIPageZones& p, const juce::String& t) { return typeInto (p.getFilterSection().getResonanceSlider(), t); },
          "35%", [] (const Zone& z) { return z.getFilter()->getResonance(); }, 0.35 },
        { "gain in decibels", [] (UIPageZones& p, const juce::String& t) { return typeInto (p.getOutputSection().getGainSlider(), t); },
          "-6dB", [] (const Zone& z) { return static_cast<double> (z.getGain()); }, std::pow (10.0, -6.0 / 20.0) },
        { "LFO delay in milliseconds", [] (UIPageZones& p, const juce::String& t) { return typeInto (p.getLFOSection().getField (UISectionLFO::delay), t); },
          "250ms", [] (const Zone& z) { return z.getLfo (0)->getDelaySecs(); }, 0.25 },
    };
}

// Every typed value reaches every selected zone through the control's
// binding, as a step of its own; text that reads as nothing changes nothing.
TEST_F (SectionFixture, TypedValuesReachEverySelectedZoneAndEachIsOneUndoStep)
{
    std::size_t partIndex = 0;
    for (const auto& c : typedCases)
    {
        SCOPED_TRACE (c.what);
        editor().selectPart (partIndex);
        const auto zones = addZones (2, partIndex++);
        selectAll();
        const double before = c.setting (*zones[1]);

        EXPECT_TRUE (c.type (page(), "nonsense"));   // the field closes; nothing is written
        EXPECT_TRUE (c.type (page(), "7 parsecs"));
        for (auto* zone : zones)
            EXPECT_EQ (c.setting (*zone), before);

        ASSERT_TRUE (c.type (page(), c.text));
        for (auto* zone : zones)
            EXPECT_NEAR (c.setting (*zone), c.expected, 1e-6);

        // A second typed value into the same control is a step of its own.
        ASSERT_TRUE (c.type (page(), "0"));
        EXPECT_NEAR (c.setting (*zones[0]), c.setting (*zones[1]), 1e-12);
        ASSERT_TRUE (editor().keyPressed (undoKey));
        for (auto* zone : zones)
            EXPECT_NEAR (c.setting (*zone), c.expected, 1e-6) << "one undo takes back only the last typed value";
        ASSERT_TRUE (editor().keyPressed (undoKey));
        for (auto* zone : zones)
            EXPECT_EQ (c.setting (*zone), before);
    }
}

TEST_F (SectionFixture, SlidersShowTheirValuesInTheSettingsUnits)
{
    auto& aeg = page().getAEGSection();
    EXPECT_EQ (aeg.getSlider (0).getTextFromValue (0.5), "2.50 s");
    EXPECT_EQ (aeg.getSlider (3).getTextFromValue (0.1), "100 ms");
    EXPECT_EQ (aeg.getSlider (2).getTextFromValue (0.4), "40 %");
    EXPECT_EQ (page().getFilterSection().getCutoffSlider().getTextFromValue (1.0), "16.00 kHz");
    EXPECT_EQ (page().getFilterSection().getCutoffSlider().getTextFromValue (0.0), "1 Hz");
    EXPECT_EQ (page().getOutputSection().getGainSlider().getTextFromValue (-6.0), "-6.00dB") << "as its text box always showed";
}

TEST_F (SectionFixture, NoteFieldsTakeNamesAndAnItemsOwnText)
{
    const auto zones = addZones (1);
    selectAll();
    auto& ranges = page().getNameRangesSection();
    ASSERT_TRUE (typeInto (ranges.getRootNoteCycle(), "C#3"));
    EXPECT_EQ (zones[0]->getBaseNote(), 61);
    ASSERT_TRUE (typeInto (ranges.getLowNoteCycle(), "a 0"));   // a name as the field shows it
    EXPECT_EQ (zones[0]->getMinNote(), 33);
    ASSERT_TRUE (typeInto (ranges.getHighNoteCycle(), "Z9"));
    EXPECT_EQ (zones[0]->getMaxNote(), 127) << "refused: the range keeps its end";
    ASSERT_TRUE (typeInto (ranges.getPitchBendCycle(), "7st"));
    EXPECT_FLOAT_EQ (zones[0]->getPitchBendRange(), 7.0f);
    ASSERT_TRUE (typeInto (ranges.getKeytrackCycle(), "1000%"));
    EXPECT_FLOAT_EQ (zones[0]->getKeyTrack(), 400.0f) << "beyond the list: its end";
}

// Ctrl-click sets what a new zone has, as a step of its own even right after
// a drag of the same slider (no press of the window comes between).
TEST_F (SectionFixture, CtrlClickResetsASliderToTheNewZonesValueAsOneStep)
{
    const auto zones = addZones (2);
    for (auto* zone : zones)
    {
        zone->setGain (0.25f);
        zone->getAEG()->setAttack (0.7);
    }
    selectAll();
    auto& gain = page().getOutputSection().getGainSlider();
    const Zone fresh;

    // A drag first: one step.
    const auto thumb = juce::Point<float> (static_cast<float> (gain.getWidth()) * 0.5f, 8.0f);
    MouseDriver::down (gain, thumb);
    MouseDriver::drag (gain, thumb, thumb + juce::Point<float> (20.0f, 0.0f));
    MouseDriver::up (gain, thumb, thumb + juce::Point<float> (20.0f, 0.0f));
    const float dragged = zones[0]->getGain();
    ASSERT_NE (dragged, 0.25f);

    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::commandModifier | juce::ModifierKeys::leftButtonModifier);
    MouseDriver::down (gain, thumb, ctrl);
    MouseDriver::drag (gain, thumb, thumb + juce::Point<float> (40.0f, 0.0f), ctrl);   // the reset press drags nothing
    MouseDriver::up (gain, thumb, thumb + juce::Point<float> (40.0f, 0.0f), ctrl);
    for (auto* zone : zones)
        EXPECT_FLOAT_EQ (zone->getGain(), fresh.getGain());

    auto& attack = page().getAEGSection().getSlider (0);
    MouseDriver::down (attack, { 7.0f, 50.0f }, ctrl);
    MouseDriver::up (attack, { 7.0f, 50.0f }, { 7.0f, 50.0f }, ctrl);
    for (auto* zone : zones)
        EXPECT_EQ (zone->getAEG()->getAttack(), SamplerEngine::EnvelopeSettings().getAttack());

    ASSERT_TRUE (editor().keyPressed (undoKey));
    EXPECT_EQ (zones[1]->getAEG()->getAttack(), 0.7);
    EXPECT_FLOAT_EQ (zones[1]->getGain(), fresh.getGain());
    ASSERT_TRUE (editor().keyPressed (undoKey));
    EXPECT_EQ (zones[1]->getGain(), dragged) << "the reset was a step of its own, not the drag's";
    ASSERT_TRUE (editor().keyPressed (undoKey));
    EXPECT_EQ (zones[1]->getGain(), 0.25f);
}

// A wheel notch is one step of a field and one undo step; long lists move a
// 64th of their length per notch (their whole length within 64 notches), Shift
// one item.
TEST_F (SectionFixture, WheelNotchesStepValueFieldsAndLongListsCoarselyUnlessShiftIsHeld)
{
    const auto zones = addZones (1);
    selectAll();
    auto& ranges = page().getNameRangesSection();
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

    turnWheel (ranges.getPitchBendCycle(), 0.2f);
    EXPECT_NEAR (zones[0]->getPitchBendRange(), ranges.getPitchBendCycle().getValue(), 1e-6);
    const float bend = zones[0]->getPitchBendRange();
    turnWheel (ranges.getPitchBendCycle(), -0.2f);
    turnWheel (ranges.getPitchBendCycle(), -0.2f);
    EXPECT_NEAR (zones[0]->getPitchBendRange(), bend - 0.2f, 1e-5) << "241 items: one item a notch";

    const float keytrack = zones[0]->getKeyTrack();
    turnWheel (ranges.getKeytrackCycle(), 0.2f);
    EXPECT_FLOAT_EQ (zones[0]->getKeyTrack(), keytrack + 12.0f) << "801 items: 801 / 64 a notch";
    turnWheel (ranges.getKeytrackCycle(), 0.2f, shift);
    EXPECT_FLOAT_EQ (zones[0]->getKeyTrack(), keytrack + 13.0f);

    // Each notch was one step.
    ASSERT_TRUE (editor().keyPressed (undoKey));
    EXPECT_FLOAT_EQ (zones[0]->getKeyTrack(), keytrack + 12.0f);
    ASSERT_TRUE (editor().keyPressed (undoKey));
    EXPECT_FLOAT_EQ (zones[0]->getKeyTrack(), keytrack);
    ASSERT_TRUE (editor().keyPressed (undoKey));
    EXPECT_NEAR (zones[0]->getPitchBendRange(), bend - 0.1f, 1e-5);

    // The pitch amount of a modulation row: 1921 items, the whole range in 64 notches.
    auto& row = *page().getModMatrixSection().getRows()[0];
    click (row.getEnableButton());
    row.getDestinationBox().setSelectedId (static_cast<int> (SamplerEngine::ModDestination::Pitch), juce::sendNotificationSync);
    auto& amount = row.getAmountField();
    ASSERT_EQ (amount.getNumItems(), 1921);
    for (int notch = 0; notch < 64; ++notch)
        turnWheel (amount, -0.2f);
    EXPECT_DOUBLE_EQ (row.getSlot().getAmount(), -96.0);
    for (int notch = 0; notch < 64; ++notch)
        turnWheel (amount, 0.2f);
    EXPECT_NEAR (row.getSlot().getAmount(), 96.0, 1e-9);
    turnWheel (amount, -0.2f, shift);
    EXPECT_NEAR (row.getSlot().getAmount(), 95.9, 1e-9);
    ASSERT_TRUE (typeInto (amount, "-12.5st"));
    EXPECT_NEAR (row.getSlot().getAmount(), -12.5, 1e-9);
}

// The zone map of a part without zones says what to drop on it, in the
// editor's colours; the first zone takes the words away.
TEST_F (SectionFixture, AnEmptyPartShowsTheDropHintUntilItHasAZone)
{
    const auto hint = keyboard().emptyPartHintBounds() + keyboard().getBoundsInParent().getPosition() + page().getBoundsInParent().getPosition();
    const auto countHighlight = [this, hint] {
        const auto image = snapshot();
        int count = 0;
        for (int y = hint.getY() + 2; y < hint.getBottom() - 2; ++y)
            for (int x = hint.getX() + 2; x < hint.getRight() - 2; ++x)
                count += pixel (image, x, y) == EditorColours::highlight.getARGB() ? 1 : 0;
        return count;
    };

    EXPECT_GT (countHighlight(), 40) << "the hint's words";
    EXPECT_EQ (pixel (snapshot(), hint.getX(), hint.getCentreY()), EditorColours::zone.getARGB()) << "its frame";

    auto zone = SineZones::makeZone ("high", 127, 127);   // far above the keys in view
    zone->setLayer (3);                                                   // and not on the layer shown
    part (0).addZone (std::move (zone));
    keyboard().repaint();
    EXPECT_EQ (countHighlight(), 0) << "any zone of the part takes the hint away";
}

// Every control of every section, of the zones page and of the window says what it does.
TEST_F (SectionFixture, EveryControlHasATooltip)
{
    addZones (1);
    selectAll();   // the modulation rows exist only for a zone

    int controls = 0;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& component) {
        for (auto* child : component.getChildren())
        {
            auto* label = dynamic_cast<juce::Label*> (child);
            const bool control = dynamic_cast<juce::Slider*> (child) != nullptr || dynamic_cast<juce::ComboBox*> (child) != nullptr
                                 || dynamic_cast<juce::Button*> (child) != nullptr || dynamic_cast<CycleComponent*> (child) != nullptr
                                 || (label != nullptr && label->isEditableOnDoubleClick());
            if (control)
            {
                ++controls;
                auto* client = dynamic_cast<juce::TooltipClient*> (child);
                ASSERT_NE (client, nullptr) << child->getName();
                EXPECT_TRUE (client->getTooltip().isNotEmpty())
                    << "no tooltip: " << child->getName() << " in " << component.getName() << " " << component.getTitle();
            }
            else
            {
                walk (*child);   // a slider's or box's own parts belong to it
            }
        }
    };
    walk (editor());
    EXPECT_GT (controls, 80);
}
