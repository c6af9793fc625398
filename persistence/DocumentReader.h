#pragma once

#include "engine/Multi.h"
#include "engine/Part.h"

#include <cstddef>
#include <memory>

namespace Persistence
{

// Whole-document readers for outside bytes (host state, imported files). Each
// parses the bytes, reads the root with Multi::fromXml / Part::fromXml, frees
// the document, and gives none on any failure: not well-formed, wrong root, a
// number that does not parse (ParseError) or memory running out. A reader that
// gives none has built nothing the caller could see.

std::unique_ptr<SamplerEngine::Multi> readMultiDocument (const char* bytes, std::size_t length);
std::unique_ptr<SamplerEngine::Part> readProgramDocument (const char* bytes, std::size_t length);

} // namespace Persistence
