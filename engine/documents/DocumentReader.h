#pragma once

#include <cstddef>
#include <memory>

namespace SamplerEngine
{

class Multi;
class Part;

/** Parses a multi document (root `zentraphine`) and reads it. None when the
    bytes are not a well-formed document, the root is wrong, a number does not
    parse or memory runs out; the caller then changes nothing. */
std::unique_ptr<Multi> readMultiDocument (const char* bytes, std::size_t length);

/** The same for a program document (root `part`). */
std::unique_ptr<Part> readProgramDocument (const char* bytes, std::size_t length);

} // namespace SamplerEngine
