#include "gui/sections/UISectionEG.h"

#include "engine/shaping/EnvelopeSettings.h"
#include "engine/zone/Zone.h"

#include <cmath>

namespace SamplerGUI
{

namespace
{
    using SamplerEngine::EnvelopeSettings;

    struct Stage
    {
        const char* name;
        const char* caption;
        bool isTime;
        const char* tooltip;
        double (EnvelopeSettings::*get)() const noexcept;
        void (EnvelopeSettings::*set)(double) noexcept;
    };

    const Stage stages[UISectionEG::numStages] = {
        { "Attack", "A", true, "Attack: how long the sound takes to rise to full level after a key is struck",
          &EnvelopeSettings::getAttack, &EnvelopeSettings::setAttack },
        { "Decay", "D", true, "Decay: how long it then takes to fall to the sustain level",
          &EnvelopeSettings::getDecay, &EnvelopeSettings::setDecay },
        { "Sustain", "S", false, "Sustain: the level held while the key stays down",
          &EnvelopeSettings::getSustain, &EnvelopeSettings::setSustain },
        { "Release", "R", true, "Release: how long the sound takes to die away after the key is let go",
          &EnvelopeSettings::getRelease, &EnvelopeSettings::setRelease },
    };

    using Unit = ValueTextParser::Unit;
    constexpr double longestTime = 10.0;   // the envelope's time law: seconds = 10 × knob²

    ValueSlider::Format timeFormat()
    {
        return { Unit::seconds, [] (double knob) { return ValueTextParser::format (longestTime * knob * knob, Unit::seconds); },
                 [] (double seconds) { return std::sqrt (juce::jmax (0.0, seconds) / longestTime); } };
    }

    ValueSlider::Format levelFormat()
    {
        return { Unit::percent, [] (double level) { return ValueTextParser::format (level * 100.0, Unit::percent); },
                 [] (double percent) { return percent / 100.0; } };
    }

    constexpr int columnPitch = 20;
    constexpr int releaseShift = 1;   // the release column sits one pixel right of the pattern

    int columnShift (int stage) { return columnPitch * stage + (stage == UISectionEG::numStages - 1 ? releaseShift : 0); }
}

UISectionEG::UISectionEG (UIPage& owner, const juce::String& title) : UISection (owner, title)
{
    for (int i = 0; i < numStages; ++i)
    {
        const auto& stage = stages[i];
        auto& slider = *(sliders[static_cast<std::size_t> (i)] = std::make_unique<ValueSlider> (stage.name));
        slider.setRange (0.0, 1.0, 0.001);
        slider.setSliderStyle (juce::Slider::LinearVertical);
        slider.setSliderSnapsToMousePosition (false);
        slider.setLookAndFeel (&sliderLookAndFeel);
        slider.setFormat (stage.isTime ? timeFormat() : levelFormat());
        slider.setTooltip (stage.tooltip);
        addAndMakeVisible (slider);

        auto& caption = *(captions[static_cast<std::size_t> (i)] = std::make_unique<juce::Label> (juce::String(), stage.caption));
        caption.setTooltip (stage.tooltip);
        addAndMakeVisible (caption);

        binding.bind (
            slider,
            [this, &stage] (const SamplerEngine::Zone& zone) {
                const auto* envelope = getEnvelope (zone);
                return envelope != nullptr ? (envelope->*stage.get)() : 0.0;
            },
            [this, &stage] (SamplerEngine::Zone& zone, double value) {
                if (auto* envelope = getEnvelope (zone))
                    (envelope->*stage.set) (value);
            });
        // A new zone may have no envelope of its own: the reset value is a new envelope's.
        slider.setDefault ([&stage] { return (EnvelopeSettings().*stage.get)(); });
    }
}

juce::Rectangle<int> UISectionEG::sliderBounds (int stage)
{
    return { 8 + columnShift (stage), 16, 14, 100 };
}

juce::Rectangle<int> UISectionEG::captionBounds (int stage)
{
    return { 5 + columnShift (stage), 108, 18, 16 };
}

void UISectionEG::resized()
{
    UISection::resized();
    for (int i = 0; i < numStages; ++i)
    {
        getSlider (i).setBounds (sliderBounds (i));
        getCaption (i).setBounds (captionBounds (i));
    }
}

void UISectionEG::refresh()
{
    const auto access = getContext().access();
    auto* zone = access ? getRepresentativeZone() : nullptr;
    if (zone != nullptr)
        binding.show (*zone);
    showControls (zone != nullptr);
}

} // namespace SamplerGUI
