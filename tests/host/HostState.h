#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace HostTest
{

/** The host's state chunk of a hosted VST3 plug-in and the plug-in's own
    state inside it.

    JUCE's VST3 host saves an instance as a "VST3PluginState" element whose
    "IComponent" child holds the component's state in base64. A JUCE-built
    component writes its processor's getStateInformation bytes there, followed
    by a trailer of the wrapper's own (8 zero bytes, private data, its size,
    "JUCEPrivateData"). */
namespace HostState
{
    /** The processor's own bytes inside a host state chunk; none when the chunk
        does not have that shape. */
    std::optional<juce::MemoryBlock> extractProcessorState (const juce::MemoryBlock& hostState);

    /** A host state chunk that gives the processor exactly these bytes on
        restore, its trailer holding the private data given (none by default).
        A claimed private-data size crafts a trailer that gives that size
        instead of the real one (a broken or hostile project file). */
    juce::MemoryBlock wrapProcessorState (const juce::MemoryBlock& processorState, const juce::MemoryBlock& privateData = {},
                                          std::optional<juce::uint64> claimedPrivateSize = std::nullopt);
}

} // namespace HostTest
