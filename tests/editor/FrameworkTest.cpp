#include "editor/EditorFixture.h"

#include "gui/framework/CycleComponent.h"
#include "gui/framework/SliderLookAndFeel.h"
#include "gui/framework/UIPage.h"
#include "gui/framework/UISection.h"
#include "gui/zones/UIPageZones.h"

using TestSupport::EditorFixture;
using TestSupport::MouseDriver;

namespace
{
    struct TitledSection : SamplerGUI::UISection
    {
        using UISection::UISection;
        void refresh() override { ++refreshes; }
        int refreshes = 0;
    };

    /** A slider painted alone with the sections' look. */
    juce::Image paintSlider (juce::Slider::SliderStyle style, int width, int height, double value)
    {
        SamplerGUI::SliderLookAndFeel look;
        juce::Slider slider (style, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&look);
        slider.setRange (0.0, 1.0);
        if (style != juce::Slider::TwoValueHorizontal)
            slider.setValue (value, juce::dontSendNotification);
        slider.setBounds (0, 0, width, height);
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        look.drawLinearSlider (g, 0, 0, width, height, 0.0f, 0.0f, 0.0f, style, slider);
        slider.setLookAndFeel (nullptr);
        return image;
    }

    /** A cycle component whose pointer the test moves: the real one never moves under synthesised events. */
    struct SteeredCycle : SamplerGUI::CycleComponent
    {
        using CycleComponent::CycleComponent;
        juce::Point<float> readPointer() const override { return pointer; }
        void movePointer (juce::Point<float> position) override { pointer = position; }
        juce::Point<float> pointer { 500.0f, 300.0f };
    };

    struct ChangeCounter : juce::Label::Listener
    {
        void labelTextChanged (juce::Label*) override { ++changes; }
        int changes = 0;
    };

    /** Drags the component from its press point by `dy` pixels in one event. */
    void dragBy (SteeredCycle& cycle, float dy)
    {
        const juce::Point<float> press { 10.0f, 10.0f };
        cycle.pointer = cycle.pointer + juce::Point<float> (0.0f, dy);   // the user moved the mouse
        MouseDriver::drag (cycle, press, press + juce::Point<float> (0.0f, dy));
    }
}

TEST_F (EditorFixture, SectionTitleBarIsDrawnOnlyWithATitle)
{
    TitledSection titled (page(), "Sample");
    TitledSection untitled (page(), {});
    titled.setBounds (0, 0, 204, 133);
    untitled.setBounds (0, 0, 204, 133);
    ASSERT_NE (titled.getTitleLabel(), nullptr);
    EXPECT_EQ (titled.getTitleLabel()->getBounds(), juce::Rectangle<int> (0, 0, 204, 18));
    EXPECT_EQ (untitled.getTitleLabel(), nullptr);
    EXPECT_EQ (untitled.getNumChildComponents(), 0);

    const auto image = titled.createComponentSnapshot (titled.getLocalBounds());
    EXPECT_EQ (pixel (image, 0, 0), 0xff4040ffu);     // outline
    EXPECT_EQ (pixel (image, 203, 17), 0xff4040ffu);
    EXPECT_EQ (pixel (image, 4, 9), 0xff404080u);     // background, left of the centred text

    EXPECT_TRUE (page().getSections().count (&titled));
}

TEST_F (EditorFixture, SliderThumbSitsWhereTheValueIs)
{
    struct Case { juce::Slider::SliderStyle style; int width, height; double value; juce::Point<int> thumbCentre; };
    const Case cases[] = {
        { juce::Slider::LinearHorizontal, 180, 20, 0.0, { 15, 9 } },
        { juce::Slider::LinearHorizontal, 180, 20, 1.0, { 165, 9 } },
        { juce::Slider::LinearVertical, 20, 180, 0.0, { 9, 165 } },
        { juce::Slider::LinearVertical, 20, 180, 1.0, { 9, 15 } },
    };
    for (const auto& c : cases)
    {
        const bool horizontal = c.style == juce::Slider::LinearHorizontal;
        EXPECT_EQ (horizontal ? SamplerGUI::SliderLookAndFeel::horizontalThumbCentre (0, c.width, c.value)
                              : SamplerGUI::SliderLookAndFeel::verticalThumbCentre (0, c.height, c.value),
                   horizontal ? c.thumbCentre.x : c.thumbCentre.y);

        const auto image = paintSlider (c.style, c.width, c.height, c.value);
        // The thumb's grey body lies beside the black grip line at the centre.
        const auto beside = horizontal ? c.thumbCentre.translated (3, 0) : c.thumbCentre.translated (0, 3);
        EXPECT_EQ (pixel (image, beside.x, beside.y), 0xffc4c4c4u) << c.value;
        EXPECT_EQ (pixel (image, c.thumbCentre.x, c.thumbCentre.y), 0xff000000u) << c.value;
    }
}

TEST_F (EditorFixture, SliderOfAnotherStyleDrawsNothing)
{
    for (const auto style : { juce::Slider::Rotary, juce::Slider::LinearBar, juce::Slider::TwoValueHorizontal, juce::Slider::IncDecButtons })
    {
        const auto image = paintSlider (style, 180, 20, 0.5);
        for (int x = 0; x < 180; x += 7)
            for (int y = 0; y < 20; y += 3)
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << style;
    }
}

TEST (CycleComponent, RangesMakeTheirItems)
{
    SamplerGUI::CycleComponent semitones;
    semitones.setRange (-12.0, 12.0, 0.1, "{:.1f}", "st");
    ASSERT_EQ (semitones.getNumItems(), 241);
    EXPECT_EQ (semitones.getItem (0), "-12.0st");
    EXPECT_EQ (semitones.getItem (120), "0.0st");
    EXPECT_EQ (semitones.getItem (240), "12.0st");
    semitones.setValue (2.0);
    EXPECT_EQ (semitones.getIndex(), 140);
    EXPECT_EQ (semitones.getText(), "2.0st");
    EXPECT_NEAR (semitones.getValue(), 2.0, 1e-9);

    SamplerGUI::CycleComponent percent;
    percent.setRange (-400.0, 400.0, 1.0, "{:.0f}", "%");
    ASSERT_EQ (percent.getNumItems(), 801);
    EXPECT_EQ (percent.getItem (0), "-400%");
    EXPECT_EQ (percent.getItem (800), "400%");

    percent.setIndex (801);
    EXPECT_EQ (percent.getIndex(), -1);
    EXPECT_TRUE (percent.getText().isEmpty());

    SamplerGUI::CycleComponent empty;
    EXPECT_EQ (empty.getIndex(), -1);
    SamplerGUI::CycleComponent listed (juce::StringArray { "once", "twice" });
    EXPECT_EQ (listed.getIndex(), 0);
    EXPECT_EQ (listed.getText(), "once");
}

TEST_F (EditorFixture, CycleComponentStepsSixteenPixelsPerItemAndClampsSilently)
{
    SteeredCycle cycle;
    cycle.setRange (0.0, 10.0, 1.0, "{:.0f}", "");
    cycle.setIndex (5);
    ChangeCounter counter;
    cycle.addListener (&counter);
    int callbacks = 0;
    cycle.onTextChange = [&] { ++callbacks; };

    MouseDriver::down (cycle, { 10.0f, 10.0f });
    EXPECT_EQ (cycle.findColour (juce::Label::outlineColourId).getARGB(), 0xffff4040u);
    EXPECT_EQ (cycle.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NoCursor));

    dragBy (cycle, 40.0f);   // down: two items lower, 8 pixels kept
    EXPECT_EQ (cycle.getIndex(), 3);
    EXPECT_EQ (cycle.pointer, juce::Point<float> (500.0f, 300.0f));   // held at the anchor
    dragBy (cycle, 8.0f);    // the kept 8 and these 8 make one more step
    EXPECT_EQ (cycle.getIndex(), 2);
    EXPECT_EQ (counter.changes, 2);
    EXPECT_EQ (callbacks, 2);

    dragBy (cycle, 0.0f);    // the event the warp itself causes: nothing
    EXPECT_EQ (cycle.getIndex(), 2);

    dragBy (cycle, 200.0f);  // past the first item: stays there
    EXPECT_EQ (cycle.getIndex(), 0);
    const int changesAtEnd = counter.changes;
    dragBy (cycle, 32.0f);   // no change of index, no notification
    EXPECT_EQ (counter.changes, changesAtEnd);

    dragBy (cycle, -400.0f); // up past the last item
    EXPECT_EQ (cycle.getIndex(), 10);

    MouseDriver::up (cycle, { 10.0f, 10.0f }, { 10.0f, 10.0f });
    EXPECT_NE (cycle.findColour (juce::Label::outlineColourId).getARGB(), 0xffff4040u);
    EXPECT_EQ (cycle.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    cycle.removeListener (&counter);
}

TEST_F (EditorFixture, DisabledCycleComponentIgnoresTheMouse)
{
    juce::Component parent;
    SteeredCycle cycle;
    parent.addChildComponent (cycle);
    cycle.setRange (0.0, 10.0, 1.0, "{:.0f}", "");
    cycle.setIndex (5);
    parent.setEnabled (false);
    MouseDriver::down (cycle, { 10.0f, 10.0f });
    dragBy (cycle, 64.0f);
    EXPECT_EQ (cycle.getIndex(), 5);
}
