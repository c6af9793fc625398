#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace HostTest
{

/** The built VST3 bundle as a host sees it: found on disk, scanned through
    juce::VST3PluginFormat, instantiated from its description. Nothing here
    links the plug-in's code; everything goes through the module's factory. */
class HostedPlugin
{
public:
    /** The bundle under test: $ZEN_VST3_BUNDLE when set, else the one this build made. */
    static juce::File findBundle();

    /** Scans the bundle. Scan errors show up as an empty description list. */
    explicit HostedPlugin (const juce::File& bundle = findBundle());

    const juce::File& getBundle() const noexcept { return bundle; }
    /** Every plug-in class the bundle's factory offers. */
    const juce::OwnedArray<juce::PluginDescription>& getDescriptions() const noexcept { return descriptions; }

    /** A new instance of the bundle's first plug-in class, as a host creates it
        (synchronously, on the message thread). Null with error set on failure. */
    std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize, juce::String& error);

    /** createInstance for tests: fails the current test (and returns null) when it cannot. */
    std::unique_ptr<juce::AudioPluginInstance> createInstanceOrFail (double sampleRate, int blockSize);

private:
    juce::File bundle;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
};

} // namespace HostTest
