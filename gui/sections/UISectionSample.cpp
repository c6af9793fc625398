#include "gui/sections/UISectionSample.h"

#include "engine/zone/Zone.h"
#include "gui/framework/EditorColours.h"
#include "gui/framework/SectionControls.h"

namespace SamplerGUI
{

UISectionSample::UISectionSample (UIPage& owner) : UISection (owner, "Sample")
{
    addAndMakeVisible (detuneLabel);

    setUpZoneSlider (detuneSlider, sliderLookAndFeel, { -100.0, 100.0, 1.0, "cts", 48, 14 });
    detuneSlider.addListener (this);
    addAndMakeVisible (detuneSlider);

    for (const auto mode : SamplerEngine::Zone::getPlayModes())
        playModeBox.addItem (SamplerEngine::Zone::playModeName (mode), mode);
    playModeBox.addListener (this);
    addAndMakeVisible (playModeBox);

    reverseButton.setClickingTogglesState (true);
    reverseButton.setColour (juce::TextButton::buttonOnColourId, EditorColours::buttonOn);
    reverseButton.addListener (this);
    addAndMakeVisible (reverseButton);
}

UISectionSample::~UISectionSample()
{
    detuneSlider.setLookAndFeel (nullptr);
}

void UISectionSample::paint (juce::Graphics& g)
{
    g.fillAll (EditorColours::sectionBackground);
}

void UISectionSample::resized()
{
    UISection::resized();
    detuneLabel.setBounds (0, 32, 64, 12);
    detuneSlider.setBounds (48, 32, 150, 25);
    playModeBox.setBounds (68, 76, 120, 20);
    reverseButton.setBounds (4, 76, 56, 20);
}

void UISectionSample::refresh()
{
    const auto access = getContext().access();
    auto* zone = access ? getRepresentativeZone() : nullptr;
    showControls (*this, getTitleLabel(), zone != nullptr);
    if (zone == nullptr)
        return;

    detuneSlider.setValue (zone->getDetune(), juce::dontSendNotification);
    reverseButton.setToggleState (zone->isReverse(), juce::dontSendNotification);
    playModeBox.setSelectedId (static_cast<int> (zone->getPlayMode()), juce::dontSendNotification);
}

void UISectionSample::sliderValueChanged (juce::Slider* slider)
{
    if (slider != &detuneSlider)
        return;
    const auto cents = static_cast<float> (detuneSlider.getValue());
    editSelectedZones ([cents] (SamplerEngine::Zone& zone) { zone.setDetune (cents); });
}

void UISectionSample::buttonClicked (juce::Button* button)
{
    if (button != &reverseButton)
        return;
    const bool on = reverseButton.getToggleState();
    editSelectedZones ([on] (SamplerEngine::Zone& zone) { zone.setReverse (on); });
}

void UISectionSample::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &playModeBox || playModeBox.getSelectedId() == 0)
        return;
    const auto mode = static_cast<SamplerEngine::PlayMode> (playModeBox.getSelectedId());
    editSelectedZones ([mode] (SamplerEngine::Zone& zone) { zone.setPlayMode (mode); });
}

} // namespace SamplerGUI
