#include "gui/sections/UISectionOutput.h"

#include "engine/zone/Zone.h"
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
    addAndMakeVisible (outputBusBox);

    setUpZoneSlider (panSlider, sliderLookAndFeel, { -100.0, 100.0, 1.0, "%", 48, 28 });
    addAndMakeVisible (panSlider);
    addAndMakeVisible (panCaption);

    setUpZoneSlider (gainSlider, sliderLookAndFeel, { minimumDecibels, 12.0, 0.25, "dB", 64, 28 });
    addAndMakeVisible (gainSlider);
    addAndMakeVisible (gainCaption);

    setTooltips ({
        { outputBusBox, "Output: the plug-in output these zones play into" },
        { panSlider, "Pan: where the sound sits between left and right" },
        { panCaption, "Pan: where the sound sits between left and right" },
        { gainSlider, "Gain: how loud these zones play, in decibels" },
        { gainCaption, "Gain: how loud these zones play, in decibels" },
    });

    using SamplerEngine::Zone;
    binding.bind (
        panSlider, [] (const Zone& zone) { return zone.getPan() * 100.0; },
        [] (Zone& zone, double percent) { zone.setPan (static_cast<float> (percent / 100.0)); });
    binding.bind (
        gainSlider, [] (const Zone& zone) { return decibelsOfGain (zone.getGain()); },
        [] (Zone& zone, double decibels) { zone.setGain (gainOfDecibels (decibels)); });
    binding.bind (
        outputBusBox, [] (const Zone& zone) { return zone.getOutputBus() + 1; },
        [] (Zone& zone, int id) { zone.setOutputBus (id - 1); });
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
    showControls (zone != nullptr);
    if (zone != nullptr)
        binding.show (*zone);
}

} // namespace SamplerGUI
