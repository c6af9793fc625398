#pragma once

#include "gui/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace SamplerGUI
{
class UIPageZones;
class UISectionSamplerKeyboard;
}

namespace TestSupport
{

/** Synthesised mouse events, delivered straight to a component's handlers. */
struct MouseDriver
{
    static juce::MouseEvent event (juce::Component& target, juce::Point<float> position, juce::Point<float> downPosition,
                                   juce::ModifierKeys modifiers = {}, bool dragged = false);
    static void down (juce::Component& target, juce::Point<float> position, juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier);
    static void drag (juce::Component& target, juce::Point<float> from, juce::Point<float> to,
                      juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier);
    static void up (juce::Component& target, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys modifiers = {});
    static void move (juce::Component& target, juce::Point<float> position);
};

/** A prepared processor with its editor open, as a host shows it. */
class EditorFixture : public ::testing::Test
{
protected:
    static constexpr int blockSize = 256;

    EditorFixture();
    ~EditorFixture() override;

    PluginEditor& editor() { return *openEditor; }
    SamplerGUI::UIPageZones& page();
    SamplerGUI::UISectionSamplerKeyboard& keyboard();
    SamplerEngine::Part& part (std::size_t index);

    /** Clicks a button as the user does (the click is delivered by the message loop). */
    static void click (juce::Button& button);
    /** Lets posted messages run. */
    static void runMessages (int milliseconds = 20);

    /** The editor painted headless. */
    juce::Image snapshot();
    /** The snapshot's colour at editor coordinates. */
    static juce::uint32 pixel (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getARGB(); }

    /** One audio block through the processor, with MIDI. */
    void render (std::initializer_list<juce::MidiMessage> messages = {});
    /** Voices of the part that are still held (gate open). */
    std::size_t openGates (std::size_t partIndex);

    void closeEditor();
    void reopenEditor();

    PluginProcessor processor;
    juce::AudioBuffer<float> buffer { 16, blockSize };

private:
    std::unique_ptr<PluginEditor> openEditor;
};

} // namespace TestSupport
