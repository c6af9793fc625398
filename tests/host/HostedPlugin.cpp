#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

namespace HostTest
{

juce::File HostedPlugin::findBundle()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("ZEN_VST3_BUNDLE", {});
    return juce::File (fromEnvironment.isNotEmpty() ? fromEnvironment : juce::String (ZEN_VST3_BUNDLE_PATH));
}

HostedPlugin::HostedPlugin (const juce::File& bundleToScan) : bundle (bundleToScan)
{
    format.findAllTypesForFile (descriptions, bundle.getFullPathName());
}

std::unique_ptr<juce::AudioPluginInstance> HostedPlugin::createInstance (double sampleRate, int blockSize, juce::String& error)
{
    if (descriptions.isEmpty())
    {
        error = "no plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }
    return format.createInstanceFromDescription (*descriptions.getFirst(), sampleRate, blockSize, error);
}

std::unique_ptr<juce::AudioPluginInstance> HostedPlugin::createInstanceOrFail (double sampleRate, int blockSize)
{
    juce::String error;
    auto instance = createInstance (sampleRate, blockSize, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

} // namespace HostTest
