#pragma once

#include "gui/framework/UISection.h"
#include "gui/framework/ValueSlider.h"
#include "gui/framework/ZoneSettingBinding.h"

#include <array>
#include <memory>

namespace SamplerEngine
{
class EnvelopeSettings;
}

namespace SamplerGUI
{

/** Four vertical sliders for attack, decay, sustain and release of one
    envelope of the selected zones. Shows the representative zone's envelope
    and writes a moved slider into every selected zone. Subclasses choose the
    envelope. */
class UISectionEG : public UISection
{
public:
    static constexpr int numStages = 4;

    UISectionEG (UIPage& page, const juce::String& title);

    void resized() override;
    void refresh() override;

    /** The envelope of the zone this section edits. */
    virtual SamplerEngine::EnvelopeSettings* getEnvelope (const SamplerEngine::Zone& zone) const = 0;

    /** Attack, decay, sustain, release: slider and caption. */
    ValueSlider& getSlider (int stage) const { return *sliders[static_cast<std::size_t> (stage)]; }
    juce::Label& getCaption (int stage) const { return *captions[static_cast<std::size_t> (stage)]; }

    /** Where the stage's slider and its caption sit (the release column is one pixel further right). */
    static juce::Rectangle<int> sliderBounds (int stage);
    static juce::Rectangle<int> captionBounds (int stage);

private:
    std::array<std::unique_ptr<ValueSlider>, numStages> sliders;
    std::array<std::unique_ptr<juce::Label>, numStages> captions;
    ZoneSettingBinding binding { *this };
};

} // namespace SamplerGUI
