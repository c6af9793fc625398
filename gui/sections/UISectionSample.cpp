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
    addAndMakeVisible (detuneSlider);

    for (const auto mode : SamplerEngine::Zone::getPlayModes())
        playModeBox.addItem (SamplerEngine::Zone::playModeName (mode), mode);
    addAndMakeVisible (playModeBox);

    reverseButton.setClickingTogglesState (true);
    reverseButton.setColour (juce::TextButton::buttonOnColourId, EditorColours::buttonOn);
    addAndMakeVisible (reverseButton);

    setTooltips ({
        { detuneSlider, "Detune: tunes the sample up or down, in cents (100 to a semitone)" },
        { detuneLabel, "Detune: tunes the sample up or down, in cents (100 to a semitone)" },
        { playModeBox, "Play mode: how the sample plays while the key is held (once, looped, …)" },
        { reverseButton, "Reverse: plays the sample backwards" },
    });

    using SamplerEngine::Zone;
    binding.bind (
        detuneSlider, [] (const Zone& zone) { return static_cast<double> (zone.getDetune()); },
        [] (Zone& zone, double cents) { zone.setDetune (static_cast<float> (cents)); });
    binding.bind (
        reverseButton, [] (const Zone& zone) { return zone.isReverse(); },
        [] (Zone& zone, bool on) { zone.setReverse (on); });
    binding.bind (
        playModeBox, [] (const Zone& zone) { return static_cast<int> (zone.getPlayMode()); },
        [] (Zone& zone, int id) { zone.setPlayMode (static_cast<SamplerEngine::PlayMode> (id)); });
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
    showControls (zone != nullptr);
    if (zone != nullptr)
        binding.show (*zone);
}

} // namespace SamplerGUI
