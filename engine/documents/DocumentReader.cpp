#include "engine/documents/DocumentReader.h"

#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "persistence/ParseError.h"
#include "persistence/XmlDocument.h"

#include <new>

namespace SamplerEngine
{

namespace
{
    /** Parses the bytes and reads the root as a Record. The record's reader
        checks the root's name. A number that does not parse, or memory running
        out, abandons the whole document: what was built so far is freed during
        the unwinding and the caller gets none. */
    template <typename Record>
    std::unique_ptr<Record> readDocument (const char* bytes, std::size_t length)
    {
        try
        {
            // The waves' texts are decoded as they are parsed, straight into
            // the buffers the waves keep.
            const auto document = Persistence::parseXmlText (bytes, length, Persistence::WaveText::decoded);
            if (! document)
                return nullptr;
            return Record::fromXml (document.getRootElement());
        }
        catch (const Persistence::ParseError&)
        {
            return nullptr;
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
    }
}

std::unique_ptr<Multi> readMultiDocument (const char* bytes, std::size_t length)
{
    return readDocument<Multi> (bytes, length);
}

std::unique_ptr<Part> readProgramDocument (const char* bytes, std::size_t length)
{
    return readDocument<Part> (bytes, length);
}

} // namespace SamplerEngine
