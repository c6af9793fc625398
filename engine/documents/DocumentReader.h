#pragma once

#include <cstddef>
#include <memory>

namespace SamplerEngine
{

class Multi;
class Part;

/** How a document's zones are parsed and read: a document of fromBytes or
    more on up to `threads` threads (the result is the same for any count). */
struct DocumentReading
{
    std::size_t threads;
    std::size_t fromBytes;

    /** The machine's threads, at most eight, for documents of 4 MiB and more. */
    static DocumentReading standard() noexcept;
};

/** Parses a multi document (root `zentraphine`) and reads it. None when the
    bytes are not a well-formed document, the root is wrong, a number does not
    parse or memory runs out; the caller then changes nothing. */
std::unique_ptr<Multi> readMultiDocument (const char* bytes, std::size_t length,
                                          const DocumentReading& reading = DocumentReading::standard());

/** The same for a program document (root `part`). */
std::unique_ptr<Part> readProgramDocument (const char* bytes, std::size_t length,
                                           const DocumentReading& reading = DocumentReading::standard());

} // namespace SamplerEngine
