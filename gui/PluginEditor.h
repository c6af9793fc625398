#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PluginProcessor;

/** The plug-in window: a fixed 1024 x 640 area. It polls the processor for
    repaint requests (a voice ended) on its own timer, so the audio thread never
    posts to the message thread. */
class PluginEditor : public juce::AudioProcessorEditor,
                     private juce::Timer
{
public:
    static constexpr int width = 1024;
    static constexpr int height = 640;

    explicit PluginEditor (PluginProcessor& processor);
    ~PluginEditor() override;

    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override;

    PluginProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
