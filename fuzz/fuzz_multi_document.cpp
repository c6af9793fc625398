// Reads arbitrary bytes as a multi document and as a program document; a multi
// that comes back is written again and read back, which must succeed.
#include "engine/Multi.h"
#include "engine/Part.h"
#include "persistence/DocumentReader.h"
#include "persistence/DocumentWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const char*> (data);

    if (const auto multi = Persistence::readMultiDocument (bytes, size))
    {
        const auto text = Persistence::writeMultiDocument (*multi);
        if (text.empty() || Persistence::readMultiDocument (text.data(), text.size()) == nullptr)
            std::abort();   // a multi the instrument wrote must read back
    }

    if (const auto part = Persistence::readProgramDocument (bytes, size))
    {
        const auto text = Persistence::writeProgramDocument (*part);
        if (text.empty() || Persistence::readProgramDocument (text.data(), text.size()) == nullptr)
            std::abort();
    }
    return 0;
}
