#pragma once

#include "gui/framework/UIPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace SamplerGUI
{

class UISectionNameRanges;
class UISectionOutput;
class UISectionPlaying;
class UISectionLayering;
class UISectionSample;
class UISectionSamplerKeyboard;
class UISectionAEG;
class UISectionEG2;
class UISectionFilter;
class UISectionLFO;
class UISectionModMatrix;
class UISectionWaveView;

/** The editor's only page: the sampler keyboard, the wave view and the
    parameter sections at fixed places, the layer buttons "A"–"H", "Solo",
    "Sel. Layer" and "Sel. All". It connects the keyboard to the processor
    (note relay both ways, the keyboard's listener) and answers which layer is
    current and whether Solo is on. */
class UIPageZones : public UIPage,
                    public juce::Button::Listener
{
public:
    static constexpr int numLayers = 8;

    explicit UIPageZones (EditorContext& context);
    ~UIPageZones() override;

    void buttonClicked (juce::Button* button) override;
    void partChanged (std::size_t) override {}

    /** The first layer button that is on, or −1. */
    int getCurrentLayer() const;
    void setCurrentLayer (int layer);
    bool isSolo() const;
    UISectionSamplerKeyboard& getSamplerKeyboard() const noexcept { return *samplerKeyboard; }
    UISectionWaveView& getWaveView() const noexcept { return *waveView; }
    UISectionSample& getSampleSection() const noexcept { return *sampleSection; }
    UISectionNameRanges& getNameRangesSection() const noexcept { return *nameRangesSection; }
    UISectionOutput& getOutputSection() const noexcept { return *outputSection; }
    UISectionPlaying& getPlayingSection() const noexcept { return *playingSection; }
    UISectionLayering& getLayeringSection() const noexcept { return *layeringSection; }
    UISectionAEG& getAEGSection() const noexcept { return *aegSection; }
    UISectionEG2& getEG2Section() const noexcept { return *eg2Section; }
    UISectionLFO& getLFOSection() const noexcept { return *lfoSection; }
    UISectionFilter& getFilterSection() const noexcept { return *filterSection; }
    UISectionModMatrix& getModMatrixSection() const noexcept { return *modMatrixSection; }

    juce::TextButton& getLayerButton (int layer) const { return *layerButtons[static_cast<std::size_t> (layer)]; }
    juce::TextButton& getSoloButton() noexcept { return soloButton; }
    juce::TextButton& getSelectLayerButton() noexcept { return selectLayerButton; }
    juce::TextButton& getSelectAllButton() noexcept { return selectAllButton; }

private:
    void makeButton (juce::TextButton& button, juce::Rectangle<int> bounds, bool toggles);
    void buildSamplerKeyboard();
    void addSection (juce::Component& section, juce::Rectangle<int> bounds);
    template <typename Section>
    std::unique_ptr<Section> makeSection (juce::Rectangle<int> bounds);
    void removeSamplerKeyboard();

    std::unique_ptr<UISectionSamplerKeyboard> samplerKeyboard;
    std::unique_ptr<UISectionWaveView> waveView;
    std::unique_ptr<UISectionSample> sampleSection;
    std::unique_ptr<UISectionNameRanges> nameRangesSection;
    std::unique_ptr<UISectionAEG> aegSection;
    std::unique_ptr<UISectionEG2> eg2Section;
    std::unique_ptr<UISectionLFO> lfoSection;
    std::unique_ptr<UISectionFilter> filterSection;
    std::unique_ptr<UISectionOutput> outputSection;
    std::unique_ptr<UISectionPlaying> playingSection;
    std::unique_ptr<UISectionLayering> layeringSection;
    std::unique_ptr<UISectionModMatrix> modMatrixSection;
    std::vector<std::unique_ptr<juce::TextButton>> layerButtons;
    juce::TextButton soloButton { "Solo" };
    juce::TextButton selectLayerButton { "Sel. Layer" };
    juce::TextButton selectAllButton { "Sel. All" };
};

} // namespace SamplerGUI
