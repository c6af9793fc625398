#include "engine/documents/DocumentReader.h"

#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/zone/Zone.h"
#include "persistence/ParseError.h"
#include "persistence/XmlDocument.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace SamplerEngine
{

namespace
{
    /** Where the zones the record's reader reads sit, from the root down. */
    template <typename Record>
    std::vector<std::string> zonePath();

    template <>
    std::vector<std::string> zonePath<Multi>() { return { "zentraphine", "parts", "part", "samples", "sample" }; }

    template <>
    std::vector<std::string> zonePath<Part>() { return { "part", "samples", "sample" }; }

    /** Parses the bytes and reads the root as a Record. The parser reads the
        bytes in pieces (no copy of the document), decodes the waves' texts
        straight into the buffers the waves keep, and reads each zone as soon
        as its element is parsed, then frees that element's tree: the tree
        never holds more than one zone. A large document's zones are parsed
        and read on several threads (Persistence::EarlyElements), each kept
        by its number. The record's reader then takes the zones read in place
        of their emptied elements, in document order, as if it had read them
        itself. A number that does not parse, or memory running out, abandons
        the whole document (however far the parse had come): what was built
        so far is freed during the unwinding and the caller gets none. */
    template <typename Record>
    std::unique_ptr<Record> readDocument (const char* bytes, std::size_t length, const DocumentReading& reading)
    {
        try
        {
            std::mutex zonesLock;
            std::vector<std::unique_ptr<Zone>> zones;
            Persistence::EarlyElements early { zonePath<Record>(), [&zones, &zonesLock] (const xmlNode* sample)
            {
                const auto number = Persistence::earlyReadNumber (sample);
                auto zone = Zone::fromXml (sample);
                const std::scoped_lock hold (zonesLock);
                // Room first, so that a zone is never lost to a growth that fails.
                if (number > zones.size())
                {
                    if (number > zones.capacity())
                        zones.reserve (std::max<std::size_t> ({ 64, 2 * zones.capacity(), number }));
                    zones.resize (number);
                }
                zones[number - 1] = std::move (zone);
            } };
            early.threads = reading.threads;
            early.parallelFromBytes = reading.fromBytes;
            const auto document = Persistence::parseXmlTextInPieces (bytes, length, Persistence::WaveText::decoded, &early);
            if (! document)
                return nullptr;

            return Record::fromXml (document.getRootElement(), [&zones] (const xmlNode* sample)
            {
                if (const auto number = Persistence::earlyReadNumber (sample); number > 0 && number <= zones.size())
                    return std::move (zones[number - 1]);
                return Zone::fromXml (sample);
            });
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

DocumentReading DocumentReading::standard() noexcept
{
    return { std::clamp<std::size_t> (std::thread::hardware_concurrency(), 1, 8), std::size_t { 4 } << 20 };
}

std::unique_ptr<Multi> readMultiDocument (const char* bytes, std::size_t length, const DocumentReading& reading)
{
    return readDocument<Multi> (bytes, length, reading);
}

std::unique_ptr<Part> readProgramDocument (const char* bytes, std::size_t length, const DocumentReading& reading)
{
    return readDocument<Part> (bytes, length, reading);
}

} // namespace SamplerEngine
