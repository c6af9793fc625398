#include "gui/PluginEditor.h"

#include "plugin/PluginProcessor.h"

namespace
{
    constexpr int repaintPollHz = 30;
    const juce::Colour sectionBackground { 0xff204040 };
}

PluginEditor::PluginEditor (PluginProcessor& owner)
    : juce::AudioProcessorEditor (owner), processor (owner)
{
    setResizeLimits (width, height, width, height);
    setSize (width, height);
    startTimerHz (repaintPollHz);
}

PluginEditor::~PluginEditor()
{
    stopTimer();
    processor.editorClosing (this);
}

void PluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (sectionBackground);
}

void PluginEditor::timerCallback()
{
    if (processor.consumeRepaintRequest())
        repaint();
}
