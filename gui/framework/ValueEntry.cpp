#include "gui/framework/ValueEntry.h"

#include "gui/framework/EditorColours.h"

namespace SamplerGUI
{

ValueEntry::ValueEntry()
{
    editor.setColour (juce::TextEditor::backgroundColourId, EditorColours::darkArea);
    editor.setColour (juce::TextEditor::textColourId, EditorColours::waveText);
    editor.setColour (juce::TextEditor::outlineColourId, EditorColours::editingOutline);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, EditorColours::editingOutline);
    editor.setColour (juce::TextEditor::highlightColourId, EditorColours::titleBackground);
    editor.setJustification (juce::Justification::centred);
    editor.setIndents (2, 1);
    editor.onReturnKey = [this] { commit(); };
    editor.onEscapeKey = [this] { close(); };
    editor.onFocusLost = [this] { commit(); };
}

ValueEntry::~ValueEntry()
{
    close();
}

void ValueEntry::open (juce::Component& control, const juce::String& text)
{
    auto* parent = control.getParentComponent();
    if (parent == nullptr)
        return;
    const auto around = control.getBounds();
    auto bounds = around.withSizeKeepingCentre (juce::jmax (60, around.getWidth()), juce::jmax (18, juce::jmin (around.getHeight(), 20)));
    bounds = bounds.constrainedWithin (parent->getLocalBounds());
    editor.setFont (juce::Font (juce::jmin (14.0f, static_cast<float> (bounds.getHeight()) - 3.0f)));
    editor.setText (text, false);
    editor.setBounds (bounds);
    parent->addAndMakeVisible (editor);
    editor.toFront (false);
    editor.selectAll();
    if (editor.isShowing())
        editor.grabKeyboardFocus();
}

void ValueEntry::commit()
{
    if (! isOpen())
        return;
    const auto text = editor.getText();
    close();
    if (onCommit)
        onCommit (text);
}

void ValueEntry::close()
{
    if (auto* parent = editor.getParentComponent())
        parent->removeChildComponent (&editor);
}

} // namespace SamplerGUI
