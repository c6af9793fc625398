#pragma once

#include <cstddef>

namespace Persistence
{

/** Where a streamed document goes: bytes are appended in document order, in
    pieces of any size. A document written through it is never held whole
    anywhere else. */
class XmlOutput
{
public:
    virtual ~XmlOutput() = default;

    /** Appends the bytes; throws (std::bad_alloc) when it cannot, which
        abandons the document. */
    virtual void write (const char* bytes, std::size_t count) = 0;

    /** A hint before the first write: about how many bytes the document will
        take (an output can size its storage once). */
    virtual void expectSize (std::size_t) {}
};

} // namespace Persistence
