#pragma once

#include "gui/framework/UISection.h"
#include "gui/framework/ZoneSettingBinding.h"
#include "gui/sections/StepEditor.h"

#include <array>
#include <cstddef>
#include <memory>

namespace SamplerEngine
{
class LfoSettings;
}

namespace SamplerGUI
{

/** "LFO": one of the selected zones' three LFOs at a time, chosen with the
    buttons "1"–"3": waveform, rate, delay and fade-in (each free or in beats
    of the host tempo), "once" and "rndphase", and the step editor of the
    custom waveform. Shows the chosen LFO of the representative zone; edits go
    to the chosen LFO of every selected zone, except the step editor's, which
    edits the representative zone only. */
class UISectionLFO : public UISection
{
public:
    static constexpr int numLfos = 3;
    /** The rows of values that run free or in beats. */
    enum Row
    {
        rate,
        delay,
        fadeIn,
        numRows
    };

    explicit UISectionLFO (UIPage& page);
    ~UISectionLFO() override;

    void resized() override;
    void refresh() override;
    /** Loads every control from the chosen LFO of the representative zone. */
    void update();

    /** The index of the first chooser button that is on. */
    std::size_t getChosenLfo() const;
    /** The chosen LFO of the representative zone, or none (the caller holds the editor's access). */
    SamplerEngine::LfoSettings* getShownLfo() const;

    juce::TextButton& getChooserButton (int i) const { return *chooserButtons[static_cast<std::size_t> (i)]; }
    juce::ComboBox& getWaveformBox() noexcept { return waveformBox; }
    CycleComponent& getField (Row row) const { return rows[row]->field; }
    juce::TextButton& getSyncButton (Row row) const { return rows[row]->sync; }
    juce::TextButton& getOnceButton() noexcept { return onceButton; }
    juce::TextButton& getRandomPhaseButton() noexcept { return randomPhaseButton; }
    StepEditor& getStepEditor() noexcept { return stepEditor; }

private:
    struct RowControls
    {
        juce::Label caption;
        CycleComponent field;
        juce::TextButton sync { "sync" };
    };

    void makeToggle (juce::TextButton& button, juce::Rectangle<int> bounds);
    void buildRow (Row row);
    void bindSettings();
    void choose (std::size_t lfo);

    std::array<std::unique_ptr<juce::TextButton>, numLfos> chooserButtons;
    juce::Label waveLabel { {}, "Wave:" };
    juce::ComboBox waveformBox { "Waveform" };
    std::array<std::unique_ptr<RowControls>, numRows> rows;
    juce::TextButton onceButton { "once" };
    juce::TextButton randomPhaseButton { "rndphase" };
    StepEditor stepEditor { *this };
    // Both write the chosen LFO of every selected zone. After a switch flips,
    // every control is shown again: a sync switch changes its row's unit.
    ZoneSettingBinding valueBinding { *this };
    ZoneSettingBinding switchBinding { *this };
};

} // namespace SamplerGUI
