#include "editor/EditorFixture.h"

#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/voice/Voice.h"
#include "gui/keyboard/UISectionSamplerKeyboard.h"
#include "gui/zones/UIPageZones.h"

namespace TestSupport
{

juce::MouseEvent MouseDriver::event (juce::Component& target, juce::Point<float> position, juce::Point<float> downPosition,
                                     juce::ModifierKeys modifiers, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, now, downPosition, now, 1, dragged);
}

void MouseDriver::down (juce::Component& target, juce::Point<float> position, juce::ModifierKeys modifiers)
{
    juce::ModifierKeys::currentModifiers = modifiers;
    target.mouseDown (event (target, position, position, modifiers));
}

void MouseDriver::drag (juce::Component& target, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys modifiers)
{
    juce::ModifierKeys::currentModifiers = modifiers;
    target.mouseDrag (event (target, to, from, modifiers, true));
}

void MouseDriver::up (juce::Component& target, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys modifiers)
{
    juce::ModifierKeys::currentModifiers = modifiers;
    target.mouseUp (event (target, to, from, modifiers, from != to));
    juce::ModifierKeys::currentModifiers = {};
}

void MouseDriver::move (juce::Component& target, juce::Point<float> position)
{
    target.mouseMove (event (target, position, position));
}

EditorFixture::EditorFixture()
{
    processor.prepareToPlay (48000.0, blockSize);
    reopenEditor();
}

EditorFixture::~EditorFixture()
{
    closeEditor();
}

void EditorFixture::closeEditor()
{
    if (openEditor != nullptr)
    {
        processor.editorBeingDeleted (openEditor.get());
        openEditor.reset();
    }
}

void EditorFixture::reopenEditor()
{
    closeEditor();
    openEditor.reset (dynamic_cast<PluginEditor*> (processor.createEditorIfNeeded()));
    ASSERT_NE (openEditor, nullptr);
}

SamplerGUI::UIPageZones& EditorFixture::page()
{
    return *editor().getZonesPage();
}

SamplerGUI::UISectionSamplerKeyboard& EditorFixture::keyboard()
{
    return page().getSamplerKeyboard();
}

SamplerEngine::Part& EditorFixture::part (std::size_t index)
{
    return *processor.getMulti().getPart (index);
}

void EditorFixture::click (juce::Button& button)
{
    button.triggerClick();
    runMessages();
}

void EditorFixture::runMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::Image EditorFixture::snapshot()
{
    return editor().createComponentSnapshot (editor().getLocalBounds());
}

void EditorFixture::render (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer midi;
    for (const auto& message : messages)
        midi.addEvent (message, 0);
    processor.processBlock (buffer, midi);
}

std::size_t EditorFixture::openGates (std::size_t partIndex)
{
    std::size_t open = 0;
    for (const auto* voice : part (partIndex).getVoices())
        open += voice->isGateOpen() ? 1 : 0;
    return open;
}

} // namespace TestSupport
