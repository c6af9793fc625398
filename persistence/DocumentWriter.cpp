#include "persistence/DocumentWriter.h"

#include "engine/Multi.h"
#include "engine/Part.h"
#include "persistence/XmlDocument.h"

#include <new>

namespace Persistence
{

namespace
{
    /** The record's element tree as document text. Running out of memory on
        the way gives empty text rather than an exception into the host; every
        tree built so far has been freed by then. */
    template <typename Record>
    std::string writeDocument (const Record& record)
    {
        try
        {
            return xmlToText (record.toXml());
        }
        catch (const std::bad_alloc&)
        {
            return {};
        }
    }
}

std::string writeMultiDocument (const SamplerEngine::Multi& multi)
{
    return writeDocument (multi);
}

std::string writeProgramDocument (const SamplerEngine::Part& part)
{
    return writeDocument (part);
}

} // namespace Persistence
