#pragma once

#include <string>

namespace SamplerEngine
{
class Multi;
class Part;
}

namespace Persistence
{

/** The multi document's text (the host's saved state, "Export multi.."). */
std::string writeMultiDocument (const SamplerEngine::Multi& multi);

/** A program document's text: one part as the root `part` ("Export prg.."). */
std::string writeProgramDocument (const SamplerEngine::Part& part);

} // namespace Persistence
