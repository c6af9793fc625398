#include "gui/sections/UISectionOutput.h"

#include "engine/zone/Zone.h"
#include "gui/framework/EditorColours.h"
#include "gui/framework/SectionControls.h"

#include <cmath>

namespace SamplerGUI
{

namespace
{
    constexpr double minimumDecibels = -96.0;
}

UISectionOutput::UISectionOutput (UIPage& owner) : UISection (owner, "Output")
{
    for (const auto& [index, name] : getContext().getOutputBuses())
        outputBusBox.addItem (name, index + 1);
    outputBusBox.addListener (this);
    addAndMakeVisible (outputBusBox);

    setUpZoneSlider (panSlider, sliderLookAndFeel, { -100.0, 100.0, 1.0, "%", 48, 28 });
    panSlider.addListener (this);
    addAndMakeVisible (panSlider);
    addAndMakeVisible (panCaption);

    setUpZoneSlider (gainSlider, sliderLookAndFeel, { minimumDecibels, 12.0, 0.25, "dB", 64, 28 });
    gainSlider.addListener (this);
    addAndMakeVisible (gainSlider);
    addAndMakeVisible (gainCaption);
}

UISectionOutput::~UISectionOutput()
{
    panSlider.setLookAndFeel (nullptr);
    gainSlider.setLookAndFeel (nullptr);
}

void UISectionOutput::paint (juce::Graphics& g)
{
    g.fillAll (EditorColours::sectionBackground);
}

void UISectionOutput::resized()
{
    UISection::resized();
    outputBusBox.setBounds (4, 24, 180, 20);
    panSlider.setBounds (4, 60, 180, 25);
    panCaption.setBounds (6, 76, 32, 16);
    gainSlider.setBounds (4, 92, 180, 25);
    gainCaption.setBounds (6, 108, 32, 16);
}

double UISectionOutput::decibelsOfGain (float gain) noexcept
{
    if (! (gain > 0.0f))
        return minimumDecibels;
    return 20.0 * std::log10 (static_cast<double> (gain));
}

float UISectionOutput::gainOfDecibels (double decibels) noexcept
{
    return static_cast<float> (std::pow (10.0, decibels / 20.0));
}

void UISectionOutput::refresh()
{
    const auto access = getContext().access();
    auto* zone = access ? getRepresentativeZone() : nullptr;
    showControls (*this, getTitleLabel(), zone != nullptr);
    if (zone == nullptr)
        return;

    panSlider.setValue (zone->getPan() * 100.0, juce::dontSendNotification);
    gainSlider.setValue (decibelsOfGain (zone->getGain()), juce::dontSendNotification);
    outputBusBox.setSelectedId (zone->getOutputBus() + 1, juce::dontSendNotification);
}

void UISectionOutput::sliderValueChanged (juce::Slider* slider)
{
    if (selectedZones.empty())
        return;
    if (slider == &panSlider)
    {
        const auto pan = static_cast<float> (panSlider.getValue() / 100.0);
        editSelectedZones ([pan] (SamplerEngine::Zone& zone) { zone.setPan (pan); });
    }
    else if (slider == &gainSlider)
    {
        const auto gain = gainOfDecibels (gainSlider.getValue());
        editSelectedZones ([gain] (SamplerEngine::Zone& zone) { zone.setGain (gain); });
    }
}

void UISectionOutput::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &outputBusBox || selectedZones.empty() || outputBusBox.getSelectedId() == 0)
        return;
    const auto bus = outputBusBox.getSelectedId() - 1;
    editSelectedZones ([bus] (SamplerEngine::Zone& zone) { zone.setOutputBus (bus); });
}

} // namespace SamplerGUI
