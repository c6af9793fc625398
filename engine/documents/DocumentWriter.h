#pragma once

#include <string>

namespace SamplerEngine
{

class Multi;
class Part;

/** The multi document's text (the host's saved state, "Export multi..").
    Empty text when memory runs out while it is built. */
std::string writeMultiDocument (const Multi& multi);

/** A program document's text: one part as the root `part` ("Export prg..");
    empty when memory runs out. */
std::string writeProgramDocument (const Part& part);

} // namespace SamplerEngine
