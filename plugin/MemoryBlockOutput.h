#pragma once

#include "persistence/XmlOutput.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>

/** A document streamed straight into the host's memory block: sized once
    from the writer's estimate, grown by half its size whenever the document
    passes it (a large block grows in place: the allocator remaps its pages),
    and cut to the bytes written by finish(). Growing throws std::bad_alloc
    when memory runs out, which abandons the document. */
class MemoryBlockOutput final : public Persistence::XmlOutput
{
public:
    explicit MemoryBlockOutput (juce::MemoryBlock& destination) : block (destination) {}

    void expectSize (std::size_t bytes) override
    {
        if (bytes > block.getSize())
            block.setSize (bytes, false);
    }

    void write (const char* bytes, std::size_t count) override
    {
        if (count > block.getSize() - written)
            block.setSize (std::max (written + count, block.getSize() + block.getSize() / 2), false);
        std::memcpy (static_cast<char*> (block.getData()) + written, bytes, count);
        written += count;
    }

    /** The block holds exactly the bytes written. */
    void finish() { block.setSize (written, false); }

private:
    juce::MemoryBlock& block;
    std::size_t written = 0;
};
