// The host's state save and restore, through the host interface only.
#include "host/BlockRenderer.h"
#include "host/HostState.h"
#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
    using namespace HostTest;

    juce::MemoryBlock stateOf (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock state;
        instance.getStateInformation (state);
        return state;
    }

    void restore (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
    {
        instance.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    }

    std::vector<TimedMidi> someNotes()
    {
        return { { 0, 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                 { 0, 5, juce::MidiMessage::controllerEvent (1, 1, 90) },
                 { 2, 0, juce::MidiMessage::noteOff (1, 60) } };
    }
}

TEST (PluginState, FreshInstanceSavesTheMultiDocumentOfSixteenEmptyParts)
{
    HostedPlugin plugin;
    const auto instance = plugin.createInstanceOrFail (44100.0, 512);
    ASSERT_NE (instance, nullptr);

    const auto processorState = HostState::extractProcessorState (stateOf (*instance));
    ASSERT_TRUE (processorState.has_value());
    const auto document = juce::parseXML (processorState->toString());
    ASSERT_NE (document, nullptr) << processorState->toString();
    EXPECT_TRUE (document->hasTagName ("zentraphine"));

    const auto* parts = document->getChildByName ("parts");
    ASSERT_NE (parts, nullptr);
    EXPECT_EQ (parts->getNumChildElements(), 16);
    for (const auto* part : parts->getChildIterator())
    {
        EXPECT_TRUE (part->hasTagName ("part"));
        const auto* samples = part->getChildByName ("samples");
        ASSERT_NE (samples, nullptr);
        EXPECT_EQ (samples->getNumChildElements(), 0);
    }
}

TEST (PluginState, SavedStateRestoresIntoANewInstanceByteForByte)
{
    HostedPlugin plugin;
    const auto original = plugin.createInstanceOrFail (44100.0, 512);
    const auto restored = plugin.createInstanceOrFail (48000.0, 256);
    ASSERT_NE (original, nullptr);
    ASSERT_NE (restored, nullptr);

    {
        BlockRenderer renderer (*original, 44100.0, 512);
        renderer.render (4, someNotes());
    }
    const auto saved = stateOf (*original);
    ASSERT_GT (saved.getSize(), 0u);
    ASSERT_TRUE (HostState::extractProcessorState (saved).has_value());

    restore (*restored, saved);
    EXPECT_EQ (stateOf (*restored), saved);
    EXPECT_EQ (HostState::extractProcessorState (stateOf (*restored)), HostState::extractProcessorState (saved));

    BlockRenderer renderer (*restored, 48000.0, 256);
    const auto summary = summarise (renderer.render (4, someNotes()));
    EXPECT_TRUE (summary.finite);
    EXPECT_EQ (summary.peak, 0.0f);
}

TEST (PluginState, ComponentStateAloneRestoresTheSameState)
{
    // Hosts other than JUCE's keep only the component's bytes; they must be enough.
    HostedPlugin plugin;
    const auto original = plugin.createInstanceOrFail (44100.0, 512);
    const auto restored = plugin.createInstanceOrFail (44100.0, 512);
    ASSERT_NE (original, nullptr);
    ASSERT_NE (restored, nullptr);

    const auto processorState = HostState::extractProcessorState (stateOf (*original));
    ASSERT_TRUE (processorState.has_value());

    restore (*restored, HostState::wrapProcessorState (*processorState));
    EXPECT_EQ (HostState::extractProcessorState (stateOf (*restored)), processorState);
}

TEST (PluginState, UnreadableStateLeavesTheInstanceAsItWas)
{
    const std::string unreadable[] = {
        "",
        "not a document at all",
        "<?xml version=\"1.0\"?>\n<part/>\n",
        "<?xml version=\"1.0\"?>\n<zentraphine><part",
        std::string (600, '\xff'),
    };

    HostedPlugin plugin;
    const auto instance = plugin.createInstanceOrFail (44100.0, 256);
    ASSERT_NE (instance, nullptr);
    BlockRenderer renderer (*instance, 44100.0, 256);
    renderer.render (2, someNotes());

    const auto before = stateOf (*instance);
    for (const auto& text : unreadable)
    {
        SCOPED_TRACE (text.substr (0, 40));
        const juce::MemoryBlock bytes (text.data(), text.size());
        restore (*instance, HostState::wrapProcessorState (bytes));
        EXPECT_EQ (stateOf (*instance), before);

        // Restores come on the message thread between blocks; rendering goes on.
        const auto summary = summarise (renderer.render (3, someNotes()));
        EXPECT_TRUE (summary.finite);
        EXPECT_EQ (summary.peak, 0.0f);
    }
}
