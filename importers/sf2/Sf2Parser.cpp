#include "importers/sf2/Sf2Parser.h"

#include "importers/common/ImportReport.h"

#include <cstring>
#include <optional>

namespace Importers
{

namespace
{
    std::uint16_t read16 (const std::uint8_t* p) noexcept
    {
        return static_cast<std::uint16_t> (p[0] | (p[1] << 8));
    }

    std::uint32_t read32 (const std::uint8_t* p) noexcept
    {
        return static_cast<std::uint32_t> (p[0]) | (static_cast<std::uint32_t> (p[1]) << 8)
             | (static_cast<std::uint32_t> (p[2]) << 16) | (static_cast<std::uint32_t> (p[3]) << 24);
    }

    bool isId (const std::uint8_t* p, const char* id) noexcept
    {
        return std::memcmp (p, id, 4) == 0;
    }

    /** A fixed-size name field: up to its first zero, unprintable bytes shown as '?', trailing spaces cut. */
    std::string nameText (const std::uint8_t* p, std::size_t length)
    {
        std::string text;
        for (std::size_t i = 0; i < length && p[i] != 0; ++i)
            text += (p[i] >= 32 && p[i] < 127) ? static_cast<char> (p[i]) : '?';
        while (! text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    }

    /** A chunk inside a span: its id, where its body is and how long. */
    struct Chunk
    {
        const std::uint8_t* id;
        const std::uint8_t* body;
        std::size_t size;
    };

    /** Walks the chunks of a span. A chunk whose size runs past the span stops
        the walk: it is handed out with the size it claims, and the caller
        decides (truncated() says so). */
    class ChunkWalker
    {
    public:
        ChunkWalker (const std::uint8_t* begin, std::size_t length) : at (begin), end (begin + length) {}

        std::optional<Chunk> next() noexcept
        {
            if (cutShort || static_cast<std::size_t> (end - at) < 8)
                return std::nullopt;
            Chunk chunk { at, at + 8, read32 (at + 4) };
            const auto remaining = static_cast<std::size_t> (end - chunk.body);
            if (chunk.size > remaining)
            {
                cutShort = true;
                claimed = chunk.size;
                chunk.size = remaining;
                at = end;
                return chunk;
            }
            // Bodies of odd length are followed by a pad byte.
            const auto step = chunk.size + (chunk.size & 1u);
            at = step >= remaining ? end : chunk.body + step;
            return chunk;
        }

        bool truncated() const noexcept { return cutShort; }
        std::size_t claimedSize() const noexcept { return claimed; }

    private:
        const std::uint8_t* at;
        const std::uint8_t* end;
        bool cutShort = false;
        std::size_t claimed = 0;
    };

    struct Tables
    {
        std::optional<Chunk> phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;

        std::optional<Chunk>* find (const std::uint8_t* id) noexcept
        {
            if (isId (id, "phdr")) return &phdr;
            if (isId (id, "pbag")) return &pbag;
            if (isId (id, "pmod")) return &pmod;
            if (isId (id, "pgen")) return &pgen;
            if (isId (id, "inst")) return &inst;
            if (isId (id, "ibag")) return &ibag;
            if (isId (id, "imod")) return &imod;
            if (isId (id, "igen")) return &igen;
            if (isId (id, "shdr")) return &shdr;
            return nullptr;
        }
    };

    /** The number of records of a table, checked: a whole number of them, and
        the closing record there (minimum records). Sets error otherwise. */
    std::optional<std::size_t> recordsOf (const std::optional<Chunk>& chunk, const char* name, std::size_t recordSize,
                                          std::size_t minimum, std::string& error)
    {
        if (! chunk)
        {
            error = std::string ("the bank's preset data has no ") + name + " table";
            return std::nullopt;
        }
        if (chunk->size % recordSize != 0)
        {
            error = std::string ("the ") + name + " table is " + std::to_string (chunk->size) + " bytes, not a whole number of "
                  + std::to_string (recordSize) + "-byte records";
            return std::nullopt;
        }
        const auto count = chunk->size / recordSize;
        if (count < minimum)
        {
            error = std::string ("the ") + name + " table holds " + std::to_string (count) + " records; it needs at least "
                  + std::to_string (minimum) + " (with its closing record)";
            return std::nullopt;
        }
        return count;
    }
}

std::unique_ptr<Sf2Bank> Sf2Parser::parse (const std::uint8_t* bytes, std::size_t size, ImportReport& report, std::string& error)
{
    error.clear();
    if (bytes == nullptr || size < 12 || ! isId (bytes, "RIFF") || ! isId (bytes + 8, "sfbk"))
    {
        error = "not a SoundFont 2 bank (no RIFF sfbk form at its start)";
        return nullptr;
    }

    std::size_t formSize = read32 (bytes + 4);
    if (formSize < 4)
    {
        error = "the RIFF form says it holds " + std::to_string (formSize) + " bytes";
        return nullptr;
    }
    if (formSize > size - 8)
    {
        report.warn ("the bank says it is " + std::to_string (formSize + 8) + " bytes but the file holds "
                     + std::to_string (size) + "; read as far as it goes");
        formSize = size - 8;
    }

    auto bank = std::make_unique<Sf2Bank>();
    std::optional<Chunk> info, sdta, pdta;
    ChunkWalker top (bytes + 12, formSize - 4);
    while (auto chunk = top.next())
    {
        if (! isId (chunk->id, "LIST") || chunk->size < 4)
            continue;
        const Chunk list { chunk->body, chunk->body + 4, chunk->size - 4 };
        if (isId (list.id, "INFO") && ! info)
            info = list;
        else if (isId (list.id, "sdta") && ! sdta)
            sdta = list;
        else if (isId (list.id, "pdta") && ! pdta)
            pdta = list;
    }
    if (top.truncated())
        report.warn ("the bank is cut short: its last list claims " + std::to_string (top.claimedSize())
                     + " bytes beyond what the file holds");

    if (info)
    {
        bool sawVersion = false;
        ChunkWalker walker (info->body, info->size);
        while (auto chunk = walker.next())
        {
            if (isId (chunk->id, "ifil") && chunk->size >= 4)
            {
                bank->versionMajor = read16 (chunk->body);
                bank->versionMinor = read16 (chunk->body + 2);
                sawVersion = true;
            }
            else if (isId (chunk->id, "INAM"))
                bank->bankName = nameText (chunk->body, std::min<std::size_t> (chunk->size, 256));
        }
        if (! sawVersion)
            report.warn ("the bank gives no version; read as 2.01");
    }
    else
        report.warn ("the bank has no INFO list; read as version 2.01");

    if (! pdta)
    {
        error = "the bank has no preset data (pdta list)";
        return nullptr;
    }

    Tables tables;
    {
        ChunkWalker walker (pdta->body, pdta->size);
        while (auto chunk = walker.next())
            if (auto* slot = tables.find (chunk->id); slot != nullptr && ! *slot)
                *slot = *chunk;
        if (walker.truncated())
        {
            error = "the preset data is cut short: a table claims " + std::to_string (walker.claimedSize())
                  + " bytes beyond the end of the bank";
            return nullptr;
        }
    }

    const auto presetCount = recordsOf (tables.phdr, "phdr", 38, 2, error);
    if (! presetCount) return nullptr;
    const auto presetBagCount = recordsOf (tables.pbag, "pbag", 4, 1, error);
    if (! presetBagCount) return nullptr;
    const auto presetModCount = recordsOf (tables.pmod, "pmod", 10, 1, error);
    if (! presetModCount) return nullptr;
    const auto presetGenCount = recordsOf (tables.pgen, "pgen", 4, 1, error);
    if (! presetGenCount) return nullptr;
    const auto instrumentCount = recordsOf (tables.inst, "inst", 22, 1, error);
    if (! instrumentCount) return nullptr;
    const auto instrumentBagCount = recordsOf (tables.ibag, "ibag", 4, 1, error);
    if (! instrumentBagCount) return nullptr;
    const auto instrumentModCount = recordsOf (tables.imod, "imod", 10, 1, error);
    if (! instrumentModCount) return nullptr;
    const auto instrumentGenCount = recordsOf (tables.igen, "igen", 4, 1, error);
    if (! instrumentGenCount) return nullptr;
    const auto sampleCount = recordsOf (tables.shdr, "shdr", 46, 1, error);
    if (! sampleCount) return nullptr;

    // Presets, with the closing record: its bag index ends the last preset's zones.
    bank->presetRecords.reserve (*presetCount);
    for (std::size_t i = 0; i < *presetCount; ++i)
    {
        const auto* p = tables.phdr->body + i * 38;
        bank->presetRecords.push_back ({ nameText (p, 20), read16 (p + 20), read16 (p + 22), read16 (p + 24) });
    }
    for (std::size_t i = 0; i + 1 < *presetCount; ++i)
    {
        if (bank->presetRecords[i].bag > bank->presetRecords[i + 1].bag)
        {
            error = "the presets' zone lists run backwards (preset " + std::to_string (i) + " \"" + bank->presetRecords[i].name
                  + "\" starts at zone " + std::to_string (bank->presetRecords[i].bag) + ", the next at "
                  + std::to_string (bank->presetRecords[i + 1].bag) + ")";
            return nullptr;
        }
        const auto& record = bank->presetRecords[i];
        bank->presets.push_back ({ record.name, record.bank, record.program, i });
    }

    const auto readBags = [] (const Chunk& chunk, std::size_t count)
    {
        std::vector<Sf2Bank::Bag> bags;
        bags.reserve (count);
        for (std::size_t i = 0; i < count; ++i)
            bags.push_back ({ read16 (chunk.body + i * 4), read16 (chunk.body + i * 4 + 2) });
        return bags;
    };
    const auto readGenerators = [] (const Chunk& chunk, std::size_t count)
    {
        std::vector<Sf2Bank::Generator> generators;
        generators.reserve (count);
        for (std::size_t i = 0; i < count; ++i)
            generators.push_back ({ read16 (chunk.body + i * 4), read16 (chunk.body + i * 4 + 2) });
        return generators;
    };

    bank->presetBags = readBags (*tables.pbag, *presetBagCount);
    bank->presetGenerators = readGenerators (*tables.pgen, *presetGenCount);
    bank->presetModulators = *presetModCount - 1;
    bank->instrumentBags = readBags (*tables.ibag, *instrumentBagCount);
    bank->instrumentGenerators = readGenerators (*tables.igen, *instrumentGenCount);
    bank->instrumentModulators = *instrumentModCount - 1;

    bank->instruments.reserve (*instrumentCount);
    for (std::size_t i = 0; i < *instrumentCount; ++i)
    {
        const auto* p = tables.inst->body + i * 22;
        bank->instruments.push_back ({ nameText (p, 20), read16 (p + 20) });
    }
    for (std::size_t i = 0; i + 1 < *instrumentCount; ++i)
        if (bank->instruments[i].bag > bank->instruments[i + 1].bag)
        {
            error = "the instruments' zone lists run backwards (instrument " + std::to_string (i) + " \"" + bank->instruments[i].name
                  + "\" starts at zone " + std::to_string (bank->instruments[i].bag) + ", the next at "
                  + std::to_string (bank->instruments[i + 1].bag) + ")";
            return nullptr;
        }

    // The sample data: found, checked, never copied.
    if (sdta)
    {
        ChunkWalker walker (sdta->body, sdta->size);
        std::optional<Chunk> smpl, sm24;
        while (auto chunk = walker.next())
        {
            if (isId (chunk->id, "smpl") && ! smpl)
                smpl = *chunk;
            else if (isId (chunk->id, "sm24") && ! sm24)
                sm24 = *chunk;
        }
        if (walker.truncated())
            report.warn ("the sample data is cut short: it claims " + std::to_string (walker.claimedSize()) + " bytes, the file holds less;"
                         " samples past its end are skipped");
        if (smpl)
        {
            bank->sampleBytes = smpl->body;
            bank->sampleByteCount = smpl->size;
        }
        if (sm24 && smpl)
        {
            const auto points = smpl->size / 2;
            const bool versionKnowsThem = bank->versionMajor > 2 || (bank->versionMajor == 2 && bank->versionMinor >= 4);
            if (! versionKnowsThem)
                report.warn ("24-bit sample data in a bank of version " + std::to_string (bank->versionMajor) + "."
                             + std::to_string (bank->versionMinor) + " (before 2.04); played as 16-bit");
            else if (sm24->size < points || sm24->size > points + 1)
                report.warn ("the 24-bit sample data holds " + std::to_string (sm24->size) + " bytes for "
                             + std::to_string (points) + " points; played as 16-bit");
            else
                bank->lowBytes = sm24->body;
        }
    }
    else
        report.warn ("the bank has no sample data (sdta list)");

    const bool compressedBank = bank->versionMajor >= 3;
    const auto points = bank->numSamplePoints();
    bank->samples.reserve (*sampleCount - 1);
    for (std::size_t i = 0; i + 1 < *sampleCount; ++i)
    {
        const auto* p = tables.shdr->body + i * 46;
        Sf2SampleHeader header;
        header.name = nameText (p, 20);
        header.start = read32 (p + 20);
        header.end = read32 (p + 24);
        header.loopStart = read32 (p + 28);
        header.loopEnd = read32 (p + 32);
        header.sampleRate = read32 (p + 36);
        header.originalPitch = p[40];
        header.pitchCorrection = static_cast<std::int8_t> (p[41]);
        header.link = read16 (p + 42);
        header.type = read16 (p + 44);
        // A version 3 bank holds its samples compressed whether or not each says so.
        if (compressedBank && ! header.isRom())
            header.type = static_cast<std::uint16_t> (header.type | Sf2SampleHeader::compressedFlag);

        const std::size_t limit = header.isCompressed() ? bank->sampleByteCount : points;
        if (header.isRom())
            header.problem = "lives in a sound ROM, not in the bank";
        else if (header.sampleRate == 0)
            header.problem = "has a sample rate of 0";
        else if (header.start >= header.end)
            header.problem = "ends (" + std::to_string (header.end) + ") where it starts (" + std::to_string (header.start) + ") or before";
        else if (header.end > limit)
            header.problem = "runs to " + std::to_string (header.end) + (header.isCompressed() ? " bytes" : " points")
                           + ", past the sample data's " + std::to_string (limit);
        else
            header.usable = true;
        bank->samples.push_back (std::move (header));
    }
    return bank;
}

} // namespace Importers
