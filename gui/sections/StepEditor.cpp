#include "gui/sections/StepEditor.h"

#include "engine/shaping/LfoSettings.h"
#include "engine/zone/Zone.h"
#include "gui/framework/EditorColours.h"
#include "gui/framework/EditorContext.h"
#include "gui/sections/UISectionLFO.h"

#include <algorithm>
#include <cstdlib>

namespace SamplerGUI
{

namespace
{
    /** A field's value as a count: value + 0.5, truncated. */
    int countOf (const CycleComponent& field)
    {
        return static_cast<int> (field.getValue() + 0.5);
    }
}

StepEditor::StepEditor (UISectionLFO& owner) : section (owner)
{
    // The label's place holds "Steps:" whole only a point smaller and without
    // the label's side borders; at the toolkit's 15 points it drew squeezed.
    stepsLabel.setFont (juce::Font (14.0f));
    stepsLabel.setBorderSize ({ 1, 0, 1, 0 });
    stepsLabel.setBounds (0, 91, 38, 18);
    addAndMakeVisible (stepsLabel);
    addCountField (stepCountField, maxSteps, { 38, 91, 32, 18 });

    // Wide enough for the look's indents and the text at its own width: the
    // toolkit squeezes a text that does not fit.
    quantizeButton.setBounds (78, 91, 58, 18);
    quantizeButton.setClickingTogglesState (true);
    quantizeButton.setColour (juce::TextButton::buttonOnColourId, EditorColours::buttonOn);
    quantizeButton.addListener (this);
    addAndMakeVisible (quantizeButton);
    addCountField (quantizeField, maxQuantize, { 140, 91, 32, 18 });
    UISection::setTooltips ({
        { stepsLabel, "Steps: how many steps the stepped LFO has" },
        { stepCountField, "Steps: how many steps the stepped LFO has" },
        { quantizeButton, "Quantize: drawn levels snap to this many divisions" },
        { quantizeField, "Quantize: the number of levels drawn steps snap to" },
    });
}

void StepEditor::addCountField (CycleComponent& field, int maximum, juce::Rectangle<int> bounds)
{
    field.setRange (1.0, maximum, 1.0, "{:.0f}", {});
    field.setBounds (bounds);
    field.setColour (juce::Label::outlineColourId, EditorColours::cycleOutline);
    field.setJustificationType (juce::Justification::centred);
    field.addListener (this);
    addAndMakeVisible (field);
}

template <typename Edit>
void StepEditor::editShownLfo (const void* source, Edit&& edit)
{
    const auto access = section.getContext().access();
    auto* zone = access ? section.getRepresentativeZone() : nullptr;
    if (zone == nullptr || section.getShownLfo() == nullptr)
        return;
    const auto chosen = section.getChosenLfo();
    section.editZones ({ zone }, source, [&edit, chosen] (SamplerEngine::Zone& edited) {
        if (auto* lfo = edited.getLfo (chosen))
            edit (*lfo);
    });
}

void StepEditor::update()
{
    {
        const auto access = section.getContext().access();
        if (const auto* lfo = access ? section.getShownLfo() : nullptr)
        {
            stepCountField.setValue (static_cast<double> (lfo->getNumSteps()));
            quantizeButton.setToggleState (lfo->isQuantizeEnabled(), juce::dontSendNotification);
            quantizeField.setValue (static_cast<double> (lfo->getQuantize()));
        }
    }
    repaint();
}

void StepEditor::labelTextChanged (juce::Label* label)
{
    if (label == &stepCountField)
        editShownLfo (label, [this] (auto& lfo) {
            const auto count = static_cast<std::size_t> (std::max (0, countOf (stepCountField)));
            if (count == lfo.getNumSteps())
                return;
            auto steps = lfo.getSteps();
            steps.resize (count, 0.0);   // shortened, or lengthened with zero steps
            lfo.setSteps (std::move (steps));
            update();
        });
    else if (label == &quantizeField)
        editShownLfo (label, [this] (auto& lfo) {
            const auto divisions = static_cast<std::uint64_t> (std::max (0, countOf (quantizeField)));
            if (divisions == lfo.getQuantize())
                return;
            lfo.setQuantize (divisions);
            update();
        });
}

void StepEditor::buttonClicked (juce::Button* button)
{
    if (button != &quantizeButton)
        return;
    editShownLfo (button, [this] (auto& lfo) {
        lfo.setQuantizeEnabled (quantizeButton.getToggleState());
        update();
    });
}

void StepEditor::mouseDown (const juce::MouseEvent& event)
{
    drawAt (event.position);
}

void StepEditor::mouseDrag (const juce::MouseEvent& event)
{
    drawAt (event.position);
}

void StepEditor::drawAt (juce::Point<float> position)
{
    const auto point = position.roundToInt();
    editShownLfo (this, [&] (auto& lfo) {
        const auto numSteps = static_cast<int> (lfo.getNumSteps());
        const int index = stepIndexAt (point.x, numSteps, getWidth());
        const double value = valueAt (point.y, getHeight());
        if (index < 0 || index >= numSteps || value < -1.0 || value > 1.0)
            return;
        lfo.setStep (static_cast<std::size_t> (index), value);
        repaint();
    });
}

int StepEditor::stepIndexAt (int x, int numSteps, int width) noexcept
{
    return width > 0 ? x * numSteps / width : -1;
}

double StepEditor::valueAt (int y, int height) noexcept
{
    return 1.0 - 2.0 * y / (height - footerHeight - 1);
}

int StepEditor::stepLeft (int i, int numSteps, int width) noexcept
{
    return static_cast<int> (static_cast<double> (width) * i / numSteps + 0.5);
}

int StepEditor::barExtent (double value, int drawingHeight) noexcept
{
    return static_cast<int> (-value * drawingHeight * 0.5);
}

std::vector<int> StepEditor::gridOffsets (int drawingHeight, int divisions)
{
    std::vector<int> offsets;
    for (int k = 1; k <= divisions; ++k)
        offsets.push_back (drawingHeight * k / (2 * divisions));
    return offsets;
}

void StepEditor::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const int drawingHeight = getHeight() - footerHeight;
    g.fillAll (EditorColours::sectionBackground);
    g.setColour (EditorColours::darkArea);
    g.fillRect (0, 0, width, drawingHeight);

    {
        const auto access = section.getContext().access();
        if (const auto* lfo = access ? section.getShownLfo() : nullptr)
            paintSteps (g, *lfo, drawingHeight);
    }

    g.setColour (EditorColours::stepFrame);
    g.drawRect (0, 0, width, drawingHeight, 1);
}

void StepEditor::paintSteps (juce::Graphics& g, const SamplerEngine::LfoSettings& lfo, int drawingHeight) const
{
    const int width = getWidth();
    const int middle = drawingHeight / 2;
    const int numSteps = static_cast<int> (lfo.getNumSteps());

    for (int i = 0; i < numSteps; ++i)
    {
        const int x0 = stepLeft (i, numSteps, width);
        const int extent = barExtent (lfo.stepValue (static_cast<std::uint64_t> (i)), drawingHeight);
        g.setColour (EditorColours::stepBar);
        g.fillRect (x0, middle + std::min (extent, 0), stepLeft (i + 1, numSteps, width) - x0, std::abs (extent));
        g.setColour (EditorColours::stepGrid);
        g.fillRect (x0, 0, 1, getHeight() - footerHeight - 1);
    }

    // More divisions than pixel rows draw every row already: the count is capped there.
    const auto divisions = std::min<std::uint64_t> (lfo.getQuantize(), static_cast<std::uint64_t> (std::max (drawingHeight, 0)));
    if (lfo.isQuantizeEnabled())
        for (const int offset : gridOffsets (drawingHeight, static_cast<int> (divisions)))
        {
            g.fillRect (0, middle + offset, width, 1);
            g.fillRect (0, middle - offset, width, 1);
        }

    g.setColour (EditorColours::stepLine);
    for (int i = 0; i < numSteps; ++i)
    {
        const int x0 = stepLeft (i, numSteps, width);
        const int x1 = stepLeft (i + 1, numSteps, width);
        if (x1 > x0)
            g.fillRect (x0, middle + barExtent (lfo.stepValue (static_cast<std::uint64_t> (i)), drawingHeight), x1 - x0, 1);
    }
}

} // namespace SamplerGUI
