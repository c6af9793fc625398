#include "gui/framework/SectionControls.h"

#include "gui/framework/EditorColours.h"

namespace SamplerGUI
{

void setUpZoneSlider (juce::Slider& slider, juce::LookAndFeel& look, const ZoneSliderSettings& settings)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setRange (settings.minimum, settings.maximum, settings.step);
    slider.setTextValueSuffix (settings.suffix);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, true, settings.textBoxWidth, settings.textBoxHeight);
    slider.setSliderSnapsToMousePosition (false);
    slider.setLookAndFeel (&look);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0u));
}

namespace
{
    constexpr int captionWidth = 56;
    constexpr int fieldWidth = 40;
    constexpr int rowHeight = 14;
    constexpr int boxWidth = 104;
    constexpr int boxHeight = 20;
    constexpr float captionFontHeight = 13.0f;

    void addCaption (juce::Component& section, juce::Label& caption, juce::Rectangle<int> bounds)
    {
        caption.setFont (juce::Font (captionFontHeight));
        caption.setBounds (bounds);
        section.addAndMakeVisible (caption);
    }
}

void addValueField (juce::Component& section, juce::Label& caption, CycleComponent& cycle, juce::Point<int> topLeft)
{
    addCaption (section, caption, { topLeft.x, topLeft.y, captionWidth, rowHeight });
    cycle.setColour (juce::Label::outlineColourId, EditorColours::cycleOutline);
    cycle.setJustificationType (juce::Justification::centred);
    cycle.setBounds (topLeft.x + captionWidth, topLeft.y, fieldWidth, rowHeight);
    section.addAndMakeVisible (cycle);
}

void addChoiceField (juce::Component& section, juce::Label& caption, juce::ComboBox& box, juce::Point<int> topLeft)
{
    // The caption sits on the box's middle line.
    addCaption (section, caption, { topLeft.x, topLeft.y + (boxHeight - rowHeight) / 2, captionWidth, rowHeight });
    box.setBounds (topLeft.x + captionWidth, topLeft.y, boxWidth, boxHeight);
    section.addAndMakeVisible (box);
}

} // namespace SamplerGUI
