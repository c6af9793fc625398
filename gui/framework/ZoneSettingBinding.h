#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace SamplerEngine
{
class Zone;
}

namespace SamplerGUI
{

class UISection;

/** Ties a section's sliders to one setting of a zone each: shows the
    representative zone's values and writes a moved slider's value into a
    zone. The caller holds the editor's access while it uses either. */
class ZoneSettingBinding
{
public:
    using Getter = std::function<double (const SamplerEngine::Zone&)>;
    using Setter = std::function<void (SamplerEngine::Zone&, double)>;

    void bind (juce::Slider& slider, Getter get, Setter set);

    /** Sets every bound slider to the zone's value, without notification. */
    void show (const SamplerEngine::Zone& zone) const;
    /** Writes the slider's value into the zone; false when the slider is not bound. */
    bool store (const juce::Slider& slider, SamplerEngine::Zone& zone) const;

    /** Shows or hides every child of the section but its title bar. */
    static void showControls (UISection& section, bool visible);

private:
    struct Entry
    {
        juce::Slider* slider;
        Getter get;
        Setter set;
    };

    std::vector<Entry> entries;
};

} // namespace SamplerGUI
