// Reads arbitrary bytes as a multi document and as a program document; a multi
// that comes back is written again and read back, which must succeed, and is
// played for a few blocks, whose samples must all be finite. The reader that
// reads zones while it parses must agree with the whole tree read afterwards
// (the same record or none), and the text written directly must be the tree's
// as libxml2 dumps it.
#include "engine/instrument/Instrument.h"
#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/documents/DocumentReader.h"
#include "engine/documents/DocumentWriter.h"
#include "persistence/ParseError.h"
#include "persistence/XmlDocument.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace
{
    /** The record read from the whole tree, the text kept: how documents were read before. */
    template <typename Record>
    std::unique_ptr<Record> readWholeTree (const char* bytes, std::size_t size)
    {
        try
        {
            const auto document = Persistence::parseXmlText (bytes, size);
            return document ? Record::fromXml (document.getRootElement()) : nullptr;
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

    /** Both roads give the same record, or none; a record's text is its tree's. */
    template <typename Record>
    void checkAgainstTheWholeTree (const Record* read, const std::string& text, const char* bytes, std::size_t size)
    {
        const auto whole = readWholeTree<Record> (bytes, size);
        if ((whole == nullptr) != (read == nullptr))
            std::abort();
        if (read == nullptr)
            return;
        if (Persistence::xmlToText (read->toXml()) != text || Persistence::xmlToText (whole->toXml()) != text)
            std::abort();
    }

    void playAndCheck (std::unique_ptr<SamplerEngine::Multi> multi)
    {
        SamplerEngine::Instrument instrument;
        instrument.prepare (44100.0, 256);
        instrument.setMulti (std::move (multi));

        std::vector<float> samples (16 * 256);
        SamplerEngine::BusTable table (8);
        for (std::size_t bus = 0; bus < table.size(); ++bus)
        {
            table[bus].active = true;
            table[bus].numSamples = 256;
            table[bus].channels = { samples.data() + 512 * bus, samples.data() + 512 * bus + 256 };
        }
        for (int part = 0; part < 16; ++part)
            for (const int note : { 36, 60, 84 })
                instrument.queueHostNoteOn (part, note, 100);

        for (int block = 0; block < 4; ++block)
        {
            std::fill (samples.begin(), samples.end(), 0.0f);
            instrument.renderBlock (table, 120.0);
            for (const auto sample : samples)
                if (! std::isfinite (sample))
                    std::abort();   // nothing but finite samples reaches the host
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const char*> (data);

    auto multi = SamplerEngine::readMultiDocument (bytes, size);
    const auto multiText = multi != nullptr ? SamplerEngine::writeMultiDocument (*multi) : std::string();
    checkAgainstTheWholeTree (multi.get(), multiText, bytes, size);
    {
        // Zones parsed apart on several threads read what one thread reads.
        const auto split = SamplerEngine::readMultiDocument (bytes, size, { 3, 0 });
        if ((split == nullptr) != (multi == nullptr) || (split != nullptr && SamplerEngine::writeMultiDocument (*split) != multiText))
            std::abort();
    }
    if (multi != nullptr)
    {
        if (multiText.empty() || SamplerEngine::readMultiDocument (multiText.data(), multiText.size()) == nullptr)
            std::abort();   // a multi the instrument wrote must read back
        playAndCheck (std::move (multi));
    }

    const auto part = SamplerEngine::readProgramDocument (bytes, size);
    const auto partText = part != nullptr ? SamplerEngine::writeProgramDocument (*part) : std::string();
    checkAgainstTheWholeTree (part.get(), partText, bytes, size);
    if (part != nullptr)
    {
        if (partText.empty() || SamplerEngine::readProgramDocument (partText.data(), partText.size()) == nullptr)
            std::abort();
    }
    return 0;
}
