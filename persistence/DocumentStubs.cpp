// Placeholder until the document format lands: state saves as empty and
// restores nothing. Removed when the readers and writers are implemented.
#include "persistence/DocumentReader.h"
#include "persistence/DocumentWriter.h"

#include "engine/Multi.h"
#include "engine/Part.h"

namespace Persistence
{

std::unique_ptr<SamplerEngine::Multi> readMultiDocument (const char*, std::size_t) { return nullptr; }
std::unique_ptr<SamplerEngine::Part> readProgramDocument (const char*, std::size_t) { return nullptr; }
std::string writeMultiDocument (const SamplerEngine::Multi&) { return {}; }
std::string writeProgramDocument (const SamplerEngine::Part&) { return {}; }

} // namespace Persistence
