#include "engine/documents/DocumentWriter.h"

#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "persistence/XmlDocument.h"

#include <new>

namespace SamplerEngine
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
            return Persistence::xmlToText (record.toXml());
        }
        catch (const std::bad_alloc&)
        {
            return {};
        }
    }
}

std::string writeMultiDocument (const Multi& multi)
{
    return writeDocument (multi);
}

std::string writeProgramDocument (const Part& part)
{
    return writeDocument (part);
}

} // namespace SamplerEngine
