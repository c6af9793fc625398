#include "editor/SectionFixture.h"

#include "engine/shaping/LfoSettings.h"
#include "gui/sections/UISectionLFO.h"

using SamplerEngine::LfoSettings;
using SamplerEngine::LfoWaveform;
using SamplerGUI::CycleComponent;
using SamplerGUI::StepEditor;
using SamplerGUI::UISectionLFO;
using TestSupport::MouseDriver;
using TestSupport::SectionFixture;

namespace
{
    /** What a drag that lands on the item does: the field shows it and tells its listeners. */
    void turnTo (CycleComponent& field, const juce::String& text)
    {
        for (int i = 0; i < field.getNumItems(); ++i)
            if (field.getItem (i) == text)
                return field.choose (i);
        ADD_FAILURE() << "no item " << text;
    }
}

TEST_F (SectionFixture, LfoSectionLayoutAndTheChooserButtons)
{
    auto& section = page().getLFOSection();
    EXPECT_EQ (section.getBounds(), juce::Rectangle<int> (402, 335, 412, 133));
    EXPECT_EQ (section.getTitleLabel()->getText(), "LFO");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (section.getChooserButton (i).getBounds(), juce::Rectangle<int> (2 + 18 * i, 1, 16, 16));
    EXPECT_EQ (section.getWaveformBox().getBounds(), juce::Rectangle<int> (46, 22, 88, 18));
    ASSERT_EQ (section.getWaveformBox().getNumItems(), 7);
    EXPECT_EQ (section.getWaveformBox().getItemText (0), "Sine");
    EXPECT_EQ (section.getWaveformBox().getItemText (6), "Custom");
    for (int row = 0; row < UISectionLFO::numRows; ++row)
    {
        EXPECT_EQ (section.getField (UISectionLFO::Row (row)).getBounds(), juce::Rectangle<int> (46, 47 + 22 * row, 47, 13));
        EXPECT_EQ (section.getSyncButton (UISectionLFO::Row (row)).getBounds(), juce::Rectangle<int> (103, 46 + 22 * row, 30, 16));
    }
    EXPECT_EQ (section.getOnceButton().getBounds(), juce::Rectangle<int> (16, 112, 52, 16));
    EXPECT_EQ (section.getRandomPhaseButton().getBounds(), juce::Rectangle<int> (72, 112, 52, 16));
    EXPECT_EQ (section.getStepEditor().getBounds(), juce::Rectangle<int> (138, 22, 272, 109));
    EXPECT_FALSE (section.getWaveformBox().isVisible());
    EXPECT_FALSE (section.getStepEditor().isVisible());

    const auto zones = addZones (1);
    zones[0]->getLfo (1)->setWaveform (LfoWaveform::Sawtooth);
    zones[0]->getLfo (1)->setOnceEnabled (true);
    selectAll();
    EXPECT_TRUE (section.getChooserButton (0).getToggleState());
    EXPECT_EQ (section.getWaveformBox().getText(), "Triangle");
    EXPECT_EQ (section.getField (UISectionLFO::rate).getText(), "1.00Hz");
    EXPECT_EQ (section.getField (UISectionLFO::delay).getText(), "0.00s");

    for (int clicks = 0; clicks < 2; ++clicks)   // the button already on stays on
    {
        click (section.getChooserButton (1));
        EXPECT_FALSE (section.getChooserButton (0).getToggleState());
        EXPECT_TRUE (section.getChooserButton (1).getToggleState());
        EXPECT_FALSE (section.getChooserButton (2).getToggleState());
        EXPECT_EQ (section.getWaveformBox().getText(), "Sawtooth");
        EXPECT_TRUE (section.getOnceButton().getToggleState());
    }

    section.getWaveformBox().setSelectedId (static_cast<int> (LfoWaveform::Custom), juce::sendNotificationSync);
    EXPECT_EQ (zones[0]->getLfo (1)->getWaveform(), LfoWaveform::Custom);
    EXPECT_EQ (zones[0]->getLfo (0)->getWaveform(), LfoWaveform::Triangle);
    click (section.getRandomPhaseButton());
    EXPECT_TRUE (zones[0]->getLfo (1)->isRandomPhaseEnabled());
    EXPECT_FALSE (zones[0]->getLfo (0)->isRandomPhaseEnabled());
}

TEST_F (SectionFixture, LfoSyncSwitchingShowsTheStoredValueOfEachMode)
{
    auto& section = page().getLFOSection();
    const auto zones = addZones (1);
    auto& lfo = *zones[0]->getLfo (0);
    lfo.setFrequency (2.5);
    lfo.setFadeInSecs (1.25);
    selectAll();

    auto& rate = section.getField (UISectionLFO::rate);
    EXPECT_EQ (rate.getText(), "2.50Hz");
    EXPECT_EQ (rate.getNumItems(), 1000);
    click (section.getSyncButton (UISectionLFO::rate));
    EXPECT_TRUE (lfo.isSyncEnabled());
    EXPECT_EQ (rate.getText(), "4.0b") << "a new zone's beats";
    EXPECT_EQ (rate.getNumItems(), 100);
    click (section.getSyncButton (UISectionLFO::rate));
    EXPECT_FALSE (lfo.isSyncEnabled());
    EXPECT_EQ (rate.getText(), "2.50Hz");
    EXPECT_DOUBLE_EQ (lfo.getFrequency(), 2.5);

    auto& fadeIn = section.getField (UISectionLFO::fadeIn);
    EXPECT_EQ (fadeIn.getText(), "1.25s");
    EXPECT_EQ (fadeIn.getNumItems(), 1001);
    click (section.getSyncButton (UISectionLFO::fadeIn));
    EXPECT_EQ (fadeIn.getText(), "0.0b");
    EXPECT_EQ (fadeIn.getNumItems(), 101);
    turnTo (fadeIn, "2.5b");
    EXPECT_DOUBLE_EQ (lfo.getFadeInBeats(), 2.5);
    EXPECT_DOUBLE_EQ (lfo.getFadeInSecs(), 1.25);

    lfo.setFrequency (20.0);   // as a program may hold it: outside the field's list
    section.refresh();
    EXPECT_EQ (rate.getText(), "");
    EXPECT_EQ (rate.getIndex(), -1);
}

TEST_F (SectionFixture, LfoValueFieldWritesOnlyZonesInTheFieldsMode)
{
    auto& section = page().getLFOSection();
    const auto zones = addZones (2);
    zones[1]->getLfo (0)->setSyncEnabled (true);
    zones[1]->getLfo (0)->setSyncBeats (2.0);
    selectAll();
    EXPECT_FALSE (section.getSyncButton (UISectionLFO::rate).getToggleState());

    turnTo (section.getField (UISectionLFO::rate), "5.00Hz");
    EXPECT_DOUBLE_EQ (zones[0]->getLfo (0)->getFrequency(), 0.01 + 499 * 0.01);
    EXPECT_NEAR (zones[0]->getLfo (0)->getFrequency(), 5.0, 1e-12);
    EXPECT_DOUBLE_EQ (zones[1]->getLfo (0)->getSyncBeats(), 2.0);
    EXPECT_DOUBLE_EQ (zones[1]->getLfo (0)->getFrequency(), 1.0);

    click (section.getOnceButton());   // flags go to every selected zone
    EXPECT_TRUE (zones[0]->getLfo (0)->isOnceEnabled());
    EXPECT_TRUE (zones[1]->getLfo (0)->isOnceEnabled());
}

TEST_F (SectionFixture, StepCountLengthensWithZerosAndShortensFromTheEnd)
{
    auto& editor = page().getLFOSection().getStepEditor();
    const auto zones = addZones (2);
    selectAll();
    auto& lfo = *zones[0]->getLfo (0);
    ASSERT_EQ (lfo.getSteps(), (std::vector<double> { 1.0, -1.0 }));
    EXPECT_EQ (editor.getStepCountField().getText(), "2");
    EXPECT_EQ (editor.getStepCountField().getNumItems(), 128);
    EXPECT_EQ (editor.getQuantizeField().getNumItems(), 32);
    EXPECT_EQ (editor.getQuantizeField().getText(), "12");

    turnTo (editor.getStepCountField(), "4");
    EXPECT_EQ (lfo.getSteps(), (std::vector<double> { 1.0, -1.0, 0.0, 0.0 }));
    turnTo (editor.getStepCountField(), "1");
    EXPECT_EQ (lfo.getSteps(), (std::vector<double> { 1.0 }));
    EXPECT_EQ (editor.getStepCountField().getText(), "1");
    EXPECT_EQ (zones[1]->getLfo (0)->getNumSteps(), 2u) << "the step editor edits the first zone only";

    click (editor.getQuantizeButton());
    EXPECT_TRUE (lfo.isQuantizeEnabled());
    turnTo (editor.getQuantizeField(), "4");
    EXPECT_EQ (lfo.getQuantize(), 4u);
    EXPECT_FALSE (zones[1]->getLfo (0)->isQuantizeEnabled());
    EXPECT_EQ (zones[1]->getLfo (0)->getQuantize(), 12u);
}

TEST_F (SectionFixture, StepEditorDrawsStepsUnderTheMouse)
{
    auto& editor = page().getLFOSection().getStepEditor();
    const auto zones = addZones (1);
    auto& lfo = *zones[0]->getLfo (0);
    lfo.setSteps ({ 0.5, 0.5, 0.5, 0.5 });
    selectAll();
    ASSERT_EQ (editor.getWidth(), 272);
    ASSERT_EQ (editor.getHeight(), 109);

    struct Press
    {
        juce::Point<float> at;
        std::vector<double> steps;
    };
    const Press presses[] = {
        { { 100.0f, 0.0f }, { 0.5, 1.0, 0.5, 0.5 } },    // the top row sets +1
        { { 100.0f, 44.0f }, { 0.5, 0.0, 0.5, 0.5 } },   // the middle 0
        { { 100.0f, 89.0f }, { 0.5, 0.0, 0.5, 0.5 } },   // below row H - 21: ignored
        { { 271.6f, 88.0f }, { 0.5, 0.0, 0.5, 0.5 } },   // rounded to 272: past the last step, ignored
        { { 271.4f, 88.0f }, { 0.5, 0.0, 0.5, -1.0 } },  // the last step, bottom row: -1
    };
    for (const auto& press : presses)
    {
        MouseDriver::down (editor, press.at);
        EXPECT_EQ (lfo.getSteps(), press.steps) << press.at.toString();
    }
    lfo.setSteps ({ 0.5, 0.5, 0.5, 0.5 });
    MouseDriver::drag (editor, { 10.0f, 44.0f }, { 150.0f, 66.0f });   // a drag draws where it is now
    EXPECT_EQ (lfo.getSteps(), (std::vector<double> { 0.5, 0.5, -0.5, 0.5 }));
}

TEST_F (SectionFixture, StepEditorPaintsBarsLevelsAndTheGrid)
{
    EXPECT_EQ (StepEditor::gridOffsets (89, 4), (std::vector<int> { 11, 22, 33, 44 }));
    EXPECT_EQ (StepEditor::stepIndexAt (100, 4, 272), 1);
    EXPECT_EQ (StepEditor::stepLeft (3, 7, 272), 117);   // 116.57 rounded

    auto& editor = page().getLFOSection().getStepEditor();
    const auto zones = addZones (1);
    auto& lfo = *zones[0]->getLfo (0);
    lfo.setSteps ({ 0.0, 1.0, 0.0, -0.5 });
    lfo.setQuantizeEnabled (true);
    lfo.setQuantize (4);
    selectAll();

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    const auto at = [&image] (int x, int y) { return image.getPixelAt (x, y).getARGB(); };
    constexpr int middle = 44;
    for (const int offset : { 11, 22, 33 })
    {
        EXPECT_EQ (at (30, middle + offset), 0xff303030u) << offset;
        EXPECT_EQ (at (30, middle - offset), 0xff303030u) << offset;
    }
    EXPECT_EQ (at (30, middle + 5), 0xff102010u) << "the dark drawing area between lines";
    EXPECT_EQ (at (30, middle), 0xffff2020u) << "a zero step's level on the middle line";
    EXPECT_EQ (at (100, 5), 0xff606060u) << "step 1 at +1: a bar up to the top";
    EXPECT_EQ (at (100, 0), 0xff808080u) << "the outline";
    EXPECT_EQ (at (68, 5), 0xff303030u) << "the divider at the left of step 1";
    // -0.5 quantised to quarters stays -0.5: a bar down to M + 22, its level drawn over the grid line there.
    EXPECT_EQ (at (230, middle + 6), 0xff606060u);
    EXPECT_EQ (at (230, middle + 11), 0xff303030u) << "grid lines cross the bars";
    EXPECT_EQ (at (230, middle + 22), 0xffff2020u);
    EXPECT_EQ (at (230, 100), 0xff204040u) << "the footer";
}
