#include "engine/documents/DocumentWriter.h"

#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/zone/Zone.h"
#include "persistence/Base64.h"
#include "persistence/XmlOutput.h"
#include "persistence/XmlStreamWriter.h"

#include <new>
#include <stdexcept>
#include <vector>

namespace SamplerEngine
{

namespace
{
    // The depth of a zone's `sample` element: zentraphine, parts, part,
    // samples, sample; in a program: part, samples, sample.
    constexpr std::size_t zoneDepthInMulti = 4;
    constexpr std::size_t zoneDepthInProgram = 2;

    /** Room for one zone's settings in a document (without its wave's text):
        a zone of the editor takes about 3.5 kB. Only a first size: the
        output grows past it. */
    constexpr std::size_t settingsBytesPerZone = 4096;
    constexpr std::size_t documentFrameBytes = 2048;

    std::size_t estimatedZonesSize (const Part& part) noexcept
    {
        std::size_t size = 0;
        for (const auto& zone : part.getZones())
        {
            size += settingsBytesPerZone;
            if (const auto* wave = zone->getWave())
                size += Persistence::base64Length (wave->getDocumentByteCount());
        }
        return size;
    }

    /** Writes the document whose outer elements `skeleton` holds (a placeholder
        for each zone, in the order of `zones`): each zone's element is built
        and written when the serializer reaches its place, and its wave's text
        is streamed in place of the empty `data` element. */
    void streamDocument (xmlNode* skeleton, const std::vector<const Zone*>& zones, std::size_t zoneDepth,
                         Persistence::XmlOutput& output)
    {
        Persistence::XmlStreamWriter writer (output);
        writer.writeDocument (skeleton, "sample", [&] (std::size_t index)
        {
            const auto& zone = *zones.at (index);
            writer.writeElement (zone.toXml (WaveFile::DataText::deferred), zoneDepth, "data", [&] (std::size_t)
            {
                const auto* wave = zone.getWave();
                writer.writeMarkup ("<data>");
                writer.writeBase64 (wave->getData().data(), wave->getDocumentByteCount());
                writer.writeMarkup ("</data>");
            });
        });
    }

    void appendZones (const Part& part, std::vector<const Zone*>& zones)
    {
        for (const auto& zone : part.getZones())
            zones.push_back (zone.get());
    }

    /** Running out of memory gives false rather than an exception into the
        host; so does a serializer failure, which would leave no document. */
    template <typename Write>
    bool guarded (Write&& write)
    {
        try
        {
            write();
            return true;
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        catch (const std::runtime_error&)
        {
            return false;
        }
    }

    class StringOutput final : public Persistence::XmlOutput
    {
    public:
        void write (const char* bytes, std::size_t count) override { text.append (bytes, count); }
        void expectSize (std::size_t bytes) override { text.reserve (bytes); }

        std::string text;
    };
}

bool streamMultiDocument (const Multi& multi, Persistence::XmlOutput& output)
{
    return guarded ([&]
    {
        output.expectSize (estimatedDocumentSize (multi));
        std::vector<const Zone*> zones;
        for (std::size_t i = 0; i < multi.getNumParts(); ++i)
            appendZones (*multi.getPart (i), zones);
        streamDocument (multi.toXml (Part::ZoneElements::placeholders), zones, zoneDepthInMulti, output);
    });
}

bool streamProgramDocument (const Part& part, Persistence::XmlOutput& output)
{
    return guarded ([&]
    {
        output.expectSize (documentFrameBytes + estimatedZonesSize (part));
        std::vector<const Zone*> zones;
        appendZones (part, zones);
        streamDocument (part.toXml (Part::ZoneElements::placeholders), zones, zoneDepthInProgram, output);
    });
}

std::size_t estimatedDocumentSize (const Multi& multi) noexcept
{
    auto size = documentFrameBytes;
    for (std::size_t i = 0; i < multi.getNumParts(); ++i)
        size += estimatedZonesSize (*multi.getPart (i));
    return size;
}

std::string writeMultiDocument (const Multi& multi)
{
    StringOutput output;
    if (! streamMultiDocument (multi, output))
        return {};
    return std::move (output.text);
}

std::string writeProgramDocument (const Part& part)
{
    StringOutput output;
    if (! streamProgramDocument (part, output))
        return {};
    return std::move (output.text);
}

} // namespace SamplerEngine
