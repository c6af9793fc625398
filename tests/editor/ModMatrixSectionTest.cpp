#include "editor/SectionFixture.h"

#include "engine/zone/ModMatrix.h"
#include "engine/zone/ModSlot.h"
#include "gui/sections/UISectionModMatrix.h"

using SamplerEngine::ModDestination;
using SamplerEngine::ModMathFunction;
using SamplerEngine::ModSource;
using SamplerGUI::UIModSlot;
using TestSupport::SectionFixture;

namespace
{
    void choose (juce::ComboBox& box, int id)
    {
        box.setSelectedId (id, juce::sendNotificationSync);
    }

    template <typename Enum>
    void choose (juce::ComboBox& box, Enum value)
    {
        choose (box, static_cast<int> (value));
    }

    std::vector<juce::Component*> fiveControls (UIModSlot& row)
    {
        return { &row.getSourceBox(), &row.getModificatorBox(), &row.getAmountField(), &row.getDestinationBox(), &row.getMathFunctionBox() };
    }
}

TEST_F (SectionFixture, ModMatrixShowsFiveRowsOfANewZone)
{
    auto& section = page().getModMatrixSection();
    EXPECT_EQ (section.getBounds(), juce::Rectangle<int> (402, 472, 620, 133));
    EXPECT_EQ (section.getTitleLabel()->getText(), "Modulation Matrix");
    EXPECT_TRUE (section.getRows().empty());
    EXPECT_EQ (section.getNumChildComponents(), 1) << "no zone selected: only the title";

    addZones (1);
    selectAll();
    runMessages();   // the boxes' asynchronous notifications arrive and change nothing
    ASSERT_EQ (section.getRows().size(), 5u);
    EXPECT_EQ (section.getNumChildComponents(), 1 + 5 * 6);

    const int lefts[] = { 6, 28, 152, 276, 374, 498 };
    const int widths[] = { 18, 120, 120, 94, 120, 72 };
    for (int i = 0; i < 5; ++i)
    {
        auto& row = *section.getRows()[static_cast<std::size_t> (i)];
        const std::vector<juce::Component*> controls = { &row.getEnableButton(), &row.getSourceBox(), &row.getModificatorBox(),
                                                         &row.getAmountField(), &row.getDestinationBox(), &row.getMathFunctionBox() };
        for (std::size_t c = 0; c < controls.size(); ++c)
        {
            EXPECT_EQ (controls[c]->getBounds(), juce::Rectangle<int> (lefts[c], 28 + 18 * i, widths[c], 18)) << i << " " << c;
            EXPECT_EQ (controls[c]->getParentComponent(), &section);
            EXPECT_TRUE (controls[c]->isVisible());
            EXPECT_EQ (controls[c]->isEnabled(), c == 0) << "a disabled slot greys all but its enable button";
        }
        EXPECT_EQ (row.getEnableButton().getButtonText(), juce::String (i));
        EXPECT_FALSE (row.getEnableButton().getToggleState());
        EXPECT_EQ (row.getSourceBox().getText(), "None");
        EXPECT_EQ (row.getModificatorBox().getText(), "None");
        EXPECT_EQ (row.getDestinationBox().getText(), "None");
        EXPECT_EQ (row.getMathFunctionBox().getText(), "x");
        EXPECT_EQ (row.getAmountField().getText(), "");
        EXPECT_EQ (row.getSourceBox().getName(), "Source");
        EXPECT_EQ (row.getMathFunctionBox().getName(), "MathFunc");
    }
    auto& box = section.getRows()[0]->getSourceBox();
    ASSERT_EQ (box.getNumItems(), 14);
    EXPECT_EQ (box.getItemText (13), "IsWithinLoop");
    EXPECT_EQ (section.getRows()[0]->getMathFunctionBox().getItemText (2), "+-->+");
    EXPECT_EQ (section.getRows()[0]->getDestinationBox().getNumItems(), 6);
}

TEST_F (SectionFixture, ModMatrixDestinationReconfiguresTheAmount)
{
    addZones (1);
    selectAll();
    auto& row = *page().getModMatrixSection().getRows()[2];
    auto& slot = row.getSlot();
    auto& amount = row.getAmountField();
    click (row.getEnableButton());
    ASSERT_TRUE (slot.isEnabled());

    struct Destination
    {
        ModDestination destination;
        int items;
        const char* first;
        const char* last;
        const char* zero;
    };
    const Destination destinations[] = {
        { ModDestination::Pitch, 1921, "-96.0st", "96.0st", "0.0st" },
        { ModDestination::Amp, 2001, "-100.0%", "100.0%", "0.0%" },
        { ModDestination::FilterCutoff, 193, "-8.00oct", "8.00oct", "0.00oct" },
    };
    for (const auto& d : destinations)
    {
        slot.setAmount (0.5);
        choose (row.getDestinationBox(), d.destination);
        EXPECT_EQ (slot.getDestination(), d.destination);
        EXPECT_EQ (slot.getAmount(), 0.0) << "a new destination starts from its default";
        EXPECT_EQ (amount.getNumItems(), d.items);
        EXPECT_EQ (amount.getItem (0), d.first);
        EXPECT_EQ (amount.getItem (d.items - 1), d.last);
        EXPECT_EQ (amount.getText(), d.zero);
    }

    amount.setIndex (96 + 12);   // FilterCutoff, the last chosen: one octave up
    row.labelTextChanged (&amount);
    EXPECT_NEAR (slot.getAmount(), 1.0, 1e-12);
    row.comboBoxChanged (&row.getDestinationBox());   // the same destination again
    EXPECT_NEAR (slot.getAmount(), 1.0, 1e-12) << "the amount stays";
    EXPECT_EQ (amount.getText(), "1.00oct");

    choose (row.getSourceBox(), ModSource::LFO2);
    choose (row.getModificatorBox(), ModSource::ModWheel);
    choose (row.getMathFunctionBox(), ModMathFunction::Cube);
    EXPECT_EQ (slot.getSource(), ModSource::LFO2);
    EXPECT_EQ (slot.getModificator(), ModSource::ModWheel);
    EXPECT_EQ (slot.getMathFunction(), ModMathFunction::Cube);
}

TEST_F (SectionFixture, ModMatrixDisablingGreysARowAndKeepsItsValues)
{
    addZones (1);
    selectAll();
    auto& row = *page().getModMatrixSection().getRows()[0];
    click (row.getEnableButton());
    for (auto* control : fiveControls (row))
        EXPECT_TRUE (control->isEnabled());
    choose (row.getSourceBox(), ModSource::Velocity);
    choose (row.getDestinationBox(), ModDestination::Pan);
    row.getAmountField().setIndex (1500);
    row.labelTextChanged (&row.getAmountField());

    click (row.getEnableButton());
    EXPECT_FALSE (row.getSlot().isEnabled());
    for (auto* control : fiveControls (row))
        EXPECT_FALSE (control->isEnabled());
    EXPECT_EQ (row.getSlot().getSource(), ModSource::Velocity);
    EXPECT_NEAR (row.getSlot().getAmount(), 50.0, 1e-9);
    EXPECT_EQ (row.getAmountField().getText(), "50.0%");

    click (row.getEnableButton());
    for (auto* control : fiveControls (row))
        EXPECT_TRUE (control->isEnabled());
    EXPECT_EQ (row.getSourceBox().getText(), "Velocity");
    EXPECT_EQ (row.getDestinationBox().getText(), "Pan");
}

TEST_F (SectionFixture, ModMatrixEditsOnlyTheFirstSelectedZone)
{
    const auto zones = addZones (2);
    zones[1]->getModMatrix()->getSlot (1)->setAmount (3.0);
    selectAll();
    auto& section = page().getModMatrixSection();
    ASSERT_EQ (&section.getRows()[1]->getSlot(), zones[0]->getModMatrix()->getSlot (1));
    auto& row = *section.getRows()[1];
    click (row.getEnableButton());
    choose (row.getSourceBox(), ModSource::AEG);
    choose (row.getDestinationBox(), ModDestination::Pitch);
    EXPECT_TRUE (zones[0]->getModMatrix()->getSlot (1)->isEnabled());

    const auto& untouched = *zones[1]->getModMatrix()->getSlot (1);
    EXPECT_FALSE (untouched.isEnabled());
    EXPECT_EQ (untouched.getSource(), ModSource::None);
    EXPECT_EQ (untouched.getDestination(), ModDestination::None);
    EXPECT_EQ (untouched.getAmount(), 3.0);
}

TEST_F (SectionFixture, ModMatrixRowsGoBeforeTheirZone)
{
    addZones (1);
    selectAll();
    auto& section = page().getModMatrixSection();
    ASSERT_EQ (section.getRows().size(), 5u);
    // Deleted with the key while the new rows' notifications are still queued.
    keyboard().deleteSelectedZones();
    EXPECT_TRUE (section.getRows().empty());
    EXPECT_EQ (section.getNumChildComponents(), 1);
    EXPECT_TRUE (part (0).getZones().empty());
    runMessages();
}
