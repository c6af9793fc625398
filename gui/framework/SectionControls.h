#pragma once

#include "gui/framework/CycleComponent.h"
#include "gui/framework/ZoneSettingBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <type_traits>

namespace SamplerGUI
{

/** How a zone section's value slider is set up. */
struct ZoneSliderSettings
{
    double minimum;
    double maximum;
    double step;
    const char* suffix;
    int textBoxWidth;
    int textBoxHeight;
};

/** The one way the zone sections set up a value slider: linear horizontal,
    the range and suffix given, a read-only text box below, no jump to the
    mouse on a click, the section's look and no text-box outline. */
void setUpZoneSlider (juce::Slider& slider, juce::LookAndFeel& look, const ZoneSliderSettings& settings);

/** A caption and its value field side by side, one row of a section's
    two-column grid: the caption at the top-left given, the cycle (outlined,
    centred) to its right. Both become children of the section. */
void addValueField (juce::Component& section, juce::Label& caption, CycleComponent& cycle, juce::Point<int> topLeft);

/** A caption and its choice box in a row of the same grid, the box wider. */
void addChoiceField (juce::Component& section, juce::Label& caption, juce::ComboBox& box, juce::Point<int> topLeft);

/** Binds a cycle to a zone's number setting (an integer is rounded, a real stored as it is). */
/** Binds a combo box whose item ids are an enumeration's values + 1 to that zone setting. */
template <typename Enum>
void bindChoiceSetting (ZoneSettingBinding& binding, juce::ComboBox& box, Enum (SamplerEngine::Zone::*get)() const noexcept,
                        void (SamplerEngine::Zone::*set) (Enum) noexcept)
{
    binding.bind (
        box, [get] (const SamplerEngine::Zone& zone) { return static_cast<int> ((zone.*get)()) + 1; },
        [set] (SamplerEngine::Zone& zone, int id) { (zone.*set) (static_cast<Enum> (id - 1)); });
}

template <typename Value>
void bindNumberSetting (ZoneSettingBinding& binding, CycleComponent& cycle, Value (SamplerEngine::Zone::*get)() const noexcept,
                        void (SamplerEngine::Zone::*set) (Value) noexcept)
{
    binding.bind (
        cycle, [get] (const SamplerEngine::Zone& zone) { return static_cast<double> ((zone.*get)()); },
        [set] (SamplerEngine::Zone& zone, double value) {
            if constexpr (std::is_integral_v<Value>)
                (zone.*set) (static_cast<Value> (juce::roundToInt (value)));
            else
                (zone.*set) (static_cast<Value> (value));
        });
}

/** Binds two cycles to the low and high end of a zone's range: an end moved
    past the other pushes it along, so the range stays ordered. */
template <typename Value>
void bindOrderedRange (ZoneSettingBinding& binding, CycleComponent& lowCycle, CycleComponent& highCycle,
                       Value (SamplerEngine::Zone::*getLow)() const noexcept, void (SamplerEngine::Zone::*setLow) (Value) noexcept,
                       Value (SamplerEngine::Zone::*getHigh)() const noexcept, void (SamplerEngine::Zone::*setHigh) (Value) noexcept)
{
    const auto toValue = [] (double value) {
        if constexpr (std::is_integral_v<Value>)
            return static_cast<Value> (juce::roundToInt (value));
        else
            return static_cast<Value> (value);
    };
    binding.bind (
        lowCycle, [getLow] (const SamplerEngine::Zone& zone) { return static_cast<double> ((zone.*getLow)()); },
        [=] (SamplerEngine::Zone& zone, double value) {
            (zone.*setLow) (toValue (value));
            if ((zone.*getHigh)() < (zone.*getLow)())
                (zone.*setHigh) ((zone.*getLow)());
        });
    binding.bind (
        highCycle, [getHigh] (const SamplerEngine::Zone& zone) { return static_cast<double> ((zone.*getHigh)()); },
        [=] (SamplerEngine::Zone& zone, double value) {
            (zone.*setHigh) (toValue (value));
            if ((zone.*getHigh)() < (zone.*getLow)())
                (zone.*setLow) ((zone.*getHigh)());
        });
}

} // namespace SamplerGUI
