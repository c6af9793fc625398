// What a host learns about the bundle before and after instantiating it.
#include "host/HostedPlugin.h"

// The interface declarations only: their definitions come with JUCE's hosting code.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <gtest/gtest.h>

namespace
{
    using HostTest::HostedPlugin;

    juce::String fromVst3String (const Steinberg::Vst::String128 text)
    {
        return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
    }

    Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& instance)
    {
        struct Visitor : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* component = nullptr;
        } visitor;
        instance.getExtensions (visitor);
        return visitor.component;
    }
}

TEST (PluginIdentity, ScanFindsOneInstrumentWithTheProductsIdentity)
{
    const HostedPlugin plugin;
    ASSERT_TRUE (plugin.getBundle().isDirectory()) << plugin.getBundle().getFullPathName();
    ASSERT_EQ (plugin.getDescriptions().size(), 1);

    const auto& description = *plugin.getDescriptions().getFirst();
    EXPECT_EQ (description.name, "Zentraphine");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.manufacturerName, "Zentraphine");
    EXPECT_EQ (description.version, "0.0.1");
    EXPECT_EQ (description.category, "Instrument|Synth");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 16);
}

TEST (PluginIdentity, InstanceHasNoInputsAndEightStereoOutputs)
{
    HostedPlugin plugin;
    const auto instance = plugin.createInstanceOrFail (44100.0, 512);
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getName(), "Zentraphine");
    EXPECT_EQ (instance->getBusCount (true), 0);
    EXPECT_EQ (instance->getTotalNumInputChannels(), 0);
    ASSERT_EQ (instance->getBusCount (false), 8);
    for (int bus = 0; bus < 8; ++bus)
    {
        SCOPED_TRACE (bus);
        const auto* outputBus = instance->getBus (false, bus);
        ASSERT_NE (outputBus, nullptr);
        EXPECT_EQ (outputBus->getName(), "Output " + juce::String (bus + 1));
        EXPECT_EQ (outputBus->getCurrentLayout(), juce::AudioChannelSet::stereo());
        EXPECT_TRUE (outputBus->isEnabled());
    }
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 16);
}

TEST (PluginIdentity, InstanceTakesMidiHasNoTailAndOneProgram)
{
    HostedPlugin plugin;
    const auto instance = plugin.createInstanceOrFail (44100.0, 512);
    ASSERT_NE (instance, nullptr);

    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_FALSE (instance->isMidiEffect());
    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (instance->supportsDoublePrecisionProcessing());

    // A VST3 host reads programs from the component's unit information: one
    // list holding one program. (JUCE's own host counts only programs behind a
    // program-change parameter, which a single program does not get.)
    auto* component = componentOf (*instance);
    ASSERT_NE (component, nullptr);
    Steinberg::FUnknownPtr<Steinberg::Vst::IUnitInfo> unitInfo (component);
    ASSERT_NE (unitInfo.get(), nullptr);
    ASSERT_EQ (unitInfo->getProgramListCount(), 1);

    Steinberg::Vst::ProgramListInfo list {};
    ASSERT_EQ (unitInfo->getProgramListInfo (0, list), Steinberg::kResultTrue);
    EXPECT_EQ (list.programCount, 1);

    Steinberg::Vst::String128 programName {};
    ASSERT_EQ (unitInfo->getProgramName (list.id, 0, programName), Steinberg::kResultTrue);
    EXPECT_EQ (fromVst3String (programName), "Zentraphine");
}
