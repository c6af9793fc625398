// Crafted host states through the built plug-in's state hooks: every document
// of the hostile-document table as the processor's bytes, states whose
// wrapper trailer claims more private data than they hold, and private data
// that claims more than it holds. Each is refused, leaving the instrument as
// it was (a later save gives the same bytes), or read exactly as the engine
// reads the document.
#include "host/BlockRenderer.h"
#include "host/HostState.h"
#include "host/HostedPlugin.h"
#include "host/TestMulti.h"
#include "support/HostileDocuments.h"
#include "support/SineZones.h"

#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/documents/DocumentReader.h"
#include "engine/documents/DocumentWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <optional>

namespace
{
    using namespace HostTest;

    struct HostileState
    {
        std::string name;
        juce::MemoryBlock hostState;
        std::optional<std::string> readAs;   // the processor's state after reading it; none: refused
    };

    juce::MemoryBlock bytesOf (const std::string& text) { return juce::MemoryBlock (text.data(), text.size()); }

    std::string textOf (const juce::MemoryBlock& block)
    {
        return std::string (static_cast<const char*> (block.getData()), block.getSize());
    }

    std::unique_ptr<SamplerEngine::Multi> multiWithZoneInPart (std::size_t part, const std::string& name)
    {
        auto multi = std::make_unique<SamplerEngine::Multi>();
        multi->getPart (part)->addZone (SineZones::makeZone (name, 0, 127));
        return multi;
    }

    std::vector<HostileState> hostileStates()
    {
        std::vector<HostileState> states;
        for (const auto& document : HostileDocuments::all())
        {
            std::optional<std::string> readAs;
            if (document.outcome == HostileDocuments::Outcome::read)
            {
                const auto multi = SamplerEngine::readMultiDocument (document.text.data(), document.text.size());
                readAs = multi != nullptr ? SamplerEngine::writeMultiDocument (*multi) : std::string ("(the engine refuses it)");
            }
            states.push_back ({ document.name, HostState::wrapProcessorState (bytesOf (document.text)), readAs });
        }

        // A readable document ahead of a trailer that claims more than the state
        // holds: the whole state is refused, the document with it.
        const auto document = SamplerEngine::writeMultiDocument (*multiWithZoneInPart (5, "behind a bad trailer"));
        const juce::uint64 room = document.size();   // the most private data the bytes ahead of the trailer can hold
        for (const juce::uint64 claimed : { juce::uint64 { 0x10000000A }, std::numeric_limits<juce::uint64>::max(),
                                            std::numeric_limits<juce::uint64>::max() - 22, room + 1, room + 8 })
            states.push_back ({ "a trailer claiming " + std::to_string (claimed) + " bytes of private data",
                                HostState::wrapProcessorState (bytesOf (document), {}, claimed), std::nullopt });

        // Private data in the trailer's own tree form that claims 2^31 - 1
        // properties in a few bytes: the document ahead is read, at once.
        juce::MemoryOutputStream manyProperties;
        manyProperties << "JUCEPrivateData";
        manyProperties.writeByte (0);
        manyProperties.writeCompressedInt (std::numeric_limits<int>::max());
        states.push_back ({ "private data claiming 2^31 - 1 properties",
                            HostState::wrapProcessorState (bytesOf (document), manyProperties.getMemoryBlock()), document });
        return states;
    }

    void restore (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
    {
        instance.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    }
}

TEST (PluginHostileState, EachIsRefusedLeavingTheInstrumentAsItWasOrReadAsTheEngineReadsIt)
{
    HostedPlugin plugin;
    const auto instance = plugin.createInstanceOrFail (48000.0, 256);
    ASSERT_NE (instance, nullptr);
    const auto keptState = hostStateOf (*multiWithZoneInPart (2, "before"));

    for (const auto& state : hostileStates())
    {
        SCOPED_TRACE (state.name);
        restore (*instance, keptState);
        const auto before = processorStateOf (*instance);
        ASSERT_GT (before.getSize(), 0u);

        const auto start = std::chrono::steady_clock::now();
        restore (*instance, state.hostState);
        const auto after = processorStateOf (*instance);
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (30));

        if (! state.readAs.has_value())
        {
            EXPECT_TRUE (after == before) << "saved " << after.getSize() << " bytes instead of " << before.getSize();
            continue;
        }

        EXPECT_TRUE (textOf (after) == *state.readAs) << "saved " << after.getSize() << " bytes, the engine " << state.readAs->size();
        BlockRenderer renderer (*instance, 48000.0, 256);
        const auto summary = summarise (renderer.render (8, { { 0, 0, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100) },
                                                             { 0, 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                                                             { 0, 0, juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100) } }));
        EXPECT_TRUE (summary.finite);
    }
}
