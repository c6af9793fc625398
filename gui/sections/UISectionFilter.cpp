#include "gui/sections/UISectionFilter.h"

#include "engine/shaping/FilterSettings.h"
#include "engine/zone/Zone.h"

namespace SamplerGUI
{

namespace
{
    using SamplerEngine::FilterSettings;
    using SamplerEngine::Zone;

    constexpr double highestCutoff = 15999.0;   // hertz = 1 + 15999 × knob

    /** A filter setting read and written through the zone (none when it has no filter). */
    template <double (FilterSettings::*get)() const noexcept>
    double readFilter (const Zone& zone)
    {
        const auto* filter = zone.getFilter();
        return filter != nullptr ? (filter->*get)() : 0.0;
    }

    template <double (FilterSettings::*set)(double) noexcept>
    void writeFilter (Zone& zone, double value)
    {
        if (auto* filter = zone.getFilter())
            (filter->*set) (value);   // the filter clamps to [0, 1]
    }
}

UISectionFilter::UISectionFilter (UIPage& owner) : UISection (owner, "Filter")
{
    makeSlider (cutoffSlider);
    addAndMakeVisible (cutoffLabel);
    makeSlider (resonanceSlider);
    addAndMakeVisible (resonanceLabel);

    for (const auto type : SamplerEngine::allFilterTypes())
        typeBox.addItem (SamplerEngine::filterTypeName (type), static_cast<int> (type));
    addAndMakeVisible (typeBox);

    using Unit = ValueTextParser::Unit;
    cutoffSlider.setFormat ({ Unit::hertz, [] (double knob) { return ValueTextParser::format (1.0 + highestCutoff * knob, Unit::hertz); },
                              [] (double hertz) { return (hertz - 1.0) / highestCutoff; } });
    resonanceSlider.setFormat ({ Unit::percent, [] (double knob) { return ValueTextParser::format (knob * 100.0, Unit::percent); },
                                 [] (double percent) { return percent / 100.0; } });
    setTooltips ({
        { typeBox, "Filter type: low pass keeps the lows, high pass the highs; None leaves the sound as it is" },
        { cutoffSlider, "Cutoff: where the filter starts to take away (1 Hz to 16 kHz)" },
        { cutoffLabel, "Cutoff: where the filter starts to take away (1 Hz to 16 kHz)" },
        { resonanceSlider, "Resonance: how strongly the filter rings at the cutoff" },
        { resonanceLabel, "Resonance: how strongly the filter rings at the cutoff" },
    });

    binding.bind (cutoffSlider, readFilter<&FilterSettings::getCutoff>, writeFilter<&FilterSettings::setCutoff>);
    binding.bind (resonanceSlider, readFilter<&FilterSettings::getResonance>, writeFilter<&FilterSettings::setResonance>);
    // A new zone may have no filter of its own: the reset values are a new filter's.
    cutoffSlider.setDefault ([] { return FilterSettings().getCutoff(); });
    resonanceSlider.setDefault ([] { return FilterSettings().getResonance(); });
    binding.bind (
        typeBox,
        [] (const Zone& zone) {
            const auto* filter = zone.getFilter();
            return filter != nullptr ? static_cast<int> (filter->getType()) : 0;
        },
        [] (Zone& zone, int id) {
            if (auto* filter = zone.getFilter())
                filter->setType (static_cast<SamplerEngine::FilterType> (id));
        });
}

void UISectionFilter::makeSlider (ValueSlider& slider)
{
    slider.setRange (0.0, 1.0, 0.001);
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setSliderSnapsToMousePosition (false);
    slider.setLookAndFeel (&sliderLookAndFeel);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 1, 1);
    addAndMakeVisible (slider);
}

void UISectionFilter::resized()
{
    UISection::resized();
    typeBox.setBounds (4, 32, 180, 16);
    cutoffLabel.setBounds (4, 64, 64, 12);
    cutoffSlider.setBounds (48, 64, 150, 16);
    resonanceLabel.setBounds (4, 96, 64, 12);
    resonanceSlider.setBounds (48, 96, 150, 16);
}

void UISectionFilter::refresh()
{
    const auto access = getContext().access();
    auto* zone = access ? getRepresentativeZone() : nullptr;
    if (zone != nullptr && zone->getFilter() != nullptr)
        binding.show (*zone);
    showControls (zone != nullptr);
}

} // namespace SamplerGUI
