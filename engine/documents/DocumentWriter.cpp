#include "engine/documents/DocumentWriter.h"

#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/zone/Zone.h"
#include "persistence/Base64.h"
#include "persistence/XmlOutput.h"
#include "persistence/TextElementWriter.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <thread>

namespace SamplerEngine
{

namespace
{
    constexpr std::size_t documentFrameBytes = 2048;

    std::size_t estimatedZonesSize (const Part& part) noexcept
    {
        std::size_t size = 0;
        for (const auto& zone : part.getZones())
            size += zone->estimatedDocumentBytes();
        return size;
    }

    /** Writes the record's document as text straight into the output. */
    template <typename Record>
    void streamRecord (const Record& record, Persistence::XmlOutput& output, const DocumentWriting& writing)
    {
        Persistence::TextElementWriter writer (output);
        writer.setThreads (writing.threads, writing.fromZones);
        record.writeXml (writer);
        writer.finish();
    }

    /** Running out of memory gives false rather than an exception into the
        host; so does a writer failure, which would leave no document. */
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

DocumentWriting DocumentWriting::standard() noexcept
{
    return { std::clamp<std::size_t> (std::thread::hardware_concurrency(), 1, 8), 64 };
}

bool streamMultiDocument (const Multi& multi, Persistence::XmlOutput& output, const DocumentWriting& writing)
{
    return guarded ([&]
    {
        output.expectSize (estimatedDocumentSize (multi));
        streamRecord (multi, output, writing);
    });
}

bool streamProgramDocument (const Part& part, Persistence::XmlOutput& output, const DocumentWriting& writing)
{
    return guarded ([&]
    {
        output.expectSize (documentFrameBytes + estimatedZonesSize (part));
        streamRecord (part, output, writing);
    });
}

std::size_t estimatedDocumentSize (const Multi& multi) noexcept
{
    auto size = documentFrameBytes;
    for (std::size_t i = 0; i < multi.getNumParts(); ++i)
        size += estimatedZonesSize (*multi.getPart (i));
    return size;
}

std::string writeMultiDocument (const Multi& multi, const DocumentWriting& writing)
{
    StringOutput output;
    if (! streamMultiDocument (multi, output, writing))
        return {};
    return std::move (output.text);
}

std::string writeProgramDocument (const Part& part, const DocumentWriting& writing)
{
    StringOutput output;
    if (! streamProgramDocument (part, output, writing))
        return {};
    return std::move (output.text);
}

} // namespace SamplerEngine
