#include "gui/sections/UISectionEG.h"

#include "engine/shaping/EnvelopeSettings.h"
#include "engine/zone/Zone.h"

namespace SamplerGUI
{

namespace
{
    using SamplerEngine::EnvelopeSettings;

    struct Stage
    {
        const char* name;
        const char* caption;
        double (EnvelopeSettings::*get)() const noexcept;
        void (EnvelopeSettings::*set)(double) noexcept;
    };

    const Stage stages[UISectionEG::numStages] = {
        { "Attack", "A", &EnvelopeSettings::getAttack, &EnvelopeSettings::setAttack },
        { "Decay", "D", &EnvelopeSettings::getDecay, &EnvelopeSettings::setDecay },
        { "Sustain", "S", &EnvelopeSettings::getSustain, &EnvelopeSettings::setSustain },
        { "Release", "R", &EnvelopeSettings::getRelease, &EnvelopeSettings::setRelease },
    };

    constexpr int columnPitch = 20;
    constexpr int releaseShift = 1;   // the release column sits one pixel right of the pattern

    int columnShift (int stage) { return columnPitch * stage + (stage == UISectionEG::numStages - 1 ? releaseShift : 0); }
}

UISectionEG::UISectionEG (UIPage& owner, const juce::String& title) : UISection (owner, title)
{
    for (int i = 0; i < numStages; ++i)
    {
        const auto& stage = stages[i];
        auto& slider = *(sliders[static_cast<std::size_t> (i)] = std::make_unique<juce::Slider> (stage.name));
        slider.setRange (0.0, 1.0, 0.001);
        slider.setSliderStyle (juce::Slider::LinearVertical);
        slider.setSliderSnapsToMousePosition (false);
        slider.setLookAndFeel (&sliderLookAndFeel);
        addAndMakeVisible (slider);

        auto& caption = *(captions[static_cast<std::size_t> (i)] = std::make_unique<juce::Label> (juce::String(), stage.caption));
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
