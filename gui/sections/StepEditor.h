#pragma once

#include "gui/framework/CycleComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace SamplerEngine
{
class LfoSettings;
}

namespace SamplerGUI
{

class UISectionLFO;

/** Draws and edits the custom step list of the LFO its section shows, on the
    first selected zone only: the steps as bars around the middle line, the
    quantisation grid, the step count and the grid's divisions. A press or drag
    in the drawing area sets the step under the mouse. Step-list edits go
    through the LFO's own step-list operations, which sounding voices read
    safely, and are steps of the undo history (one drawing stroke is one
    step). The editor keeps no state of its own. */
class StepEditor : public juce::Component,
                   public juce::Button::Listener,
                   public juce::Label::Listener
{
public:
    static constexpr int footerHeight = 20;   // below the drawing area: the step count and the grid
    static constexpr int maxSteps = 128;
    static constexpr int maxQuantize = 32;

    explicit StepEditor (UISectionLFO& section);

    /** Loads the step count and the grid from the shown LFO; repaints. */
    void update();

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void buttonClicked (juce::Button* button) override;
    void labelTextChanged (juce::Label* label) override;

    CycleComponent& getStepCountField() noexcept { return stepCountField; }
    juce::TextButton& getQuantizeButton() noexcept { return quantizeButton; }
    juce::Label& getStepsLabel() noexcept { return stepsLabel; }
    CycleComponent& getQuantizeField() noexcept { return quantizeField; }

    // The drawing's arithmetic, in integer pixels.
    /** The step under x: x × n / width, truncated. */
    static int stepIndexAt (int x, int numSteps, int width) noexcept;
    /** The value a press at y sets: 1 at the top row, −1 at row height − 21. */
    static double valueAt (int y, int height) noexcept;
    /** The left edge of step i: width × i / n, rounded. */
    static int stepLeft (int i, int numSteps, int width) noexcept;
    /** A step's extent from the middle line, negative upwards. */
    static int barExtent (double value, int drawingHeight) noexcept;
    /** The distances of the grid lines from the middle line, one per division. */
    static std::vector<int> gridOffsets (int drawingHeight, int divisions);

private:
    void addCountField (CycleComponent& field, int maximum, juce::Rectangle<int> bounds);
    /** Edits the shown LFO as a step of the undo history (`source` coalesces a drag). */
    template <typename Edit>
    void editShownLfo (const void* source, Edit&& edit);
    void drawAt (juce::Point<float> position);
    void paintSteps (juce::Graphics& g, const SamplerEngine::LfoSettings& lfo, int drawingHeight) const;

    UISectionLFO& section;
    juce::Label stepsLabel { {}, "Steps:" };
    CycleComponent stepCountField;
    juce::TextButton quantizeButton { "Quantize:" };
    CycleComponent quantizeField;
};

} // namespace SamplerGUI
