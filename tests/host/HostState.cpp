#include "host/HostState.h"

#include <cstring>

namespace HostTest::HostState
{

namespace
{
    constexpr const char* wrapperTrailerMagic = "JUCEPrivateData";

    juce::MemoryBlock stripWrapperTrailer (const juce::MemoryBlock& component)
    {
        const auto magicSize = std::strlen (wrapperTrailerMagic);
        const auto size = component.getSize();
        if (size < magicSize + 2 * sizeof (juce::uint64)
            || std::memcmp (static_cast<const char*> (component.getData()) + size - magicSize, wrapperTrailerMagic, magicSize) != 0)
            return component;

        juce::uint64 privateSize = 0;
        std::memcpy (&privateSize, static_cast<const char*> (component.getData()) + size - magicSize - sizeof (juce::uint64), sizeof (privateSize));
        privateSize = juce::ByteOrder::swapIfBigEndian (privateSize);

        const auto trailerSize = privateSize + magicSize + 2 * sizeof (juce::uint64);
        if (trailerSize > size)
            return component;
        return juce::MemoryBlock (component.getData(), size - trailerSize);
    }
}

std::optional<juce::MemoryBlock> extractProcessorState (const juce::MemoryBlock& hostState)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
    if (xml == nullptr || ! xml->hasTagName ("VST3PluginState"))
        return std::nullopt;

    const auto* componentElement = xml->getChildByName ("IComponent");
    if (componentElement == nullptr)
        return std::nullopt;

    juce::MemoryBlock component;
    if (! component.fromBase64Encoding (componentElement->getAllSubText()))
        return std::nullopt;
    return stripWrapperTrailer (component);
}

juce::MemoryBlock wrapProcessorState (const juce::MemoryBlock& processorState, const juce::MemoryBlock& privateData,
                                      std::optional<juce::uint64> claimedPrivateSize)
{
    juce::MemoryOutputStream component;
    component.write (processorState.getData(), processorState.getSize());
    component.writeInt64 (0);
    component.write (privateData.getData(), privateData.getSize());
    component.writeInt64 (static_cast<juce::int64> (claimedPrivateSize.value_or (privateData.getSize())));
    component << wrapperTrailerMagic;

    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (component.getMemoryBlock().toBase64Encoding());

    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (state, hostState);
    return hostState;
}

} // namespace HostTest::HostState
