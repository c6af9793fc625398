#include "importers/Sf2BankWriter.h"

#include <cstring>

namespace ImporterTests
{

namespace
{
    constexpr std::uint32_t guardPoints = 46;

    void append16 (std::vector<std::uint8_t>& out, std::uint16_t v)
    {
        out.push_back (static_cast<std::uint8_t> (v & 0xFF));
        out.push_back (static_cast<std::uint8_t> (v >> 8));
    }

    void append32 (std::vector<std::uint8_t>& out, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back (static_cast<std::uint8_t> ((v >> (8 * i)) & 0xFF));
    }

    void appendId (std::vector<std::uint8_t>& out, const char* id)
    {
        out.insert (out.end(), id, id + 4);
    }

    void appendName (std::vector<std::uint8_t>& out, const std::string& name)
    {
        for (std::size_t i = 0; i < 20; ++i)
            out.push_back (i < name.size() ? static_cast<std::uint8_t> (name[i]) : 0);
    }

    void appendChunk (std::vector<std::uint8_t>& out, const char* id, const std::vector<std::uint8_t>& body)
    {
        appendId (out, id);
        append32 (out, static_cast<std::uint32_t> (body.size()));
        out.insert (out.end(), body.begin(), body.end());
        if (body.size() % 2 != 0)
            out.push_back (0);
    }

    std::vector<std::uint8_t> list (const char* type, const std::vector<std::uint8_t>& chunks)
    {
        std::vector<std::uint8_t> body;
        appendId (body, type);
        body.insert (body.end(), chunks.begin(), chunks.end());
        std::vector<std::uint8_t> out;
        appendChunk (out, "LIST", body);
        return out;
    }

    /** bag, mod and gen tables of a level's zones. */
    struct ZoneTables
    {
        std::vector<std::uint8_t> bags, modulators, generators;
        std::uint16_t bagCount = 0, modulatorCount = 0, generatorCount = 0;

        void add (const Sf2BankWriter::Zone& zone)
        {
            append16 (bags, generatorCount);
            append16 (bags, modulatorCount);
            ++bagCount;
            for (const auto& g : zone.generators)
            {
                append16 (generators, g.id);
                append16 (generators, g.amount);
                ++generatorCount;
            }
            for (std::uint16_t m = 0; m < zone.modulators; ++m)
            {
                // velocity (source 2, a plain controller) to initialAttenuation: a real modulator's shape.
                append16 (modulators, 0x0502);
                append16 (modulators, 48);
                append16 (modulators, 960);
                append16 (modulators, 0);
                append16 (modulators, 0);
                ++modulatorCount;
            }
        }

        void close()
        {
            append16 (bags, generatorCount);
            append16 (bags, modulatorCount);
            for (int i = 0; i < 10; ++i)
                modulators.push_back (0);
            append32 (generators, 0);
        }
    };
}

Sf2BankWriter::Generator Sf2BankWriter::range (std::uint16_t id, std::uint8_t low, std::uint8_t high)
{
    return { id, static_cast<std::uint16_t> (low | (high << 8)) };
}

Sf2BankWriter::Generator Sf2BankWriter::value (std::uint16_t id, std::int16_t amount)
{
    return { id, static_cast<std::uint16_t> (amount) };
}

std::vector<std::uint8_t> Sf2BankWriter::build() const
{
    std::vector<std::uint8_t> info;
    {
        std::vector<std::uint8_t> version;
        append16 (version, versionMajor);
        append16 (version, versionMinor);
        appendChunk (info, "ifil", version);
        std::vector<std::uint8_t> engine { 'E', 'M', 'U', '8', '0', '0', '0', 0 };
        appendChunk (info, "isng", engine);
        std::vector<std::uint8_t> bankName (name.begin(), name.end());
        bankName.push_back (0);
        appendChunk (info, "INAM", bankName);
    }

    std::vector<std::uint8_t> points, low, headers;
    std::uint32_t at = 0;
    for (const auto& sample : samples)
    {
        const auto count = static_cast<std::uint32_t> (sample.points.size());
        for (std::size_t i = 0; i < sample.points.size(); ++i)
        {
            append16 (points, static_cast<std::uint16_t> (sample.points[i]));
            low.push_back (i < sample.lowBytes.size() ? sample.lowBytes[i] : 0);
        }
        for (std::uint32_t i = 0; i < guardPoints; ++i)
        {
            append16 (points, 0);
            low.push_back (0);
        }
        appendName (headers, sample.name);
        append32 (headers, at);
        append32 (headers, at + count);
        append32 (headers, at + sample.loopStart);
        append32 (headers, at + sample.loopEnd);
        append32 (headers, sample.sampleRate);
        headers.push_back (sample.originalPitch);
        headers.push_back (static_cast<std::uint8_t> (sample.pitchCorrection));
        append16 (headers, sample.link);
        append16 (headers, sample.type);
        at += count + guardPoints;
    }
    appendName (headers, "EOS");
    for (int i = 0; i < 26; ++i)
        headers.push_back (0);

    std::vector<std::uint8_t> sdta;
    appendChunk (sdta, "smpl", points);
    if (write24Bit)
        appendChunk (sdta, "sm24", low);

    ZoneTables presetTables, instrumentTables;
    std::vector<std::uint8_t> presetHeaders, instrumentHeaders;
    for (const auto& preset : presets)
    {
        appendName (presetHeaders, preset.name);
        append16 (presetHeaders, preset.program);
        append16 (presetHeaders, preset.bank);
        append16 (presetHeaders, presetTables.bagCount);
        append32 (presetHeaders, 0);
        append32 (presetHeaders, 0);
        append32 (presetHeaders, 0);
        for (const auto& zone : preset.zones)
            presetTables.add (zone);
    }
    appendName (presetHeaders, "EOP");
    append16 (presetHeaders, 0);
    append16 (presetHeaders, 0);
    append16 (presetHeaders, presetTables.bagCount);
    for (int i = 0; i < 12; ++i)
        presetHeaders.push_back (0);
    presetTables.close();

    for (const auto& instrument : instruments)
    {
        appendName (instrumentHeaders, instrument.name);
        append16 (instrumentHeaders, instrumentTables.bagCount);
        for (const auto& zone : instrument.zones)
            instrumentTables.add (zone);
    }
    appendName (instrumentHeaders, "EOI");
    append16 (instrumentHeaders, instrumentTables.bagCount);
    instrumentTables.close();

    std::vector<std::uint8_t> pdta;
    appendChunk (pdta, "phdr", presetHeaders);
    appendChunk (pdta, "pbag", presetTables.bags);
    appendChunk (pdta, "pmod", presetTables.modulators);
    appendChunk (pdta, "pgen", presetTables.generators);
    appendChunk (pdta, "inst", instrumentHeaders);
    appendChunk (pdta, "ibag", instrumentTables.bags);
    appendChunk (pdta, "imod", instrumentTables.modulators);
    appendChunk (pdta, "igen", instrumentTables.generators);
    appendChunk (pdta, "shdr", headers);

    std::vector<std::uint8_t> form;
    appendId (form, "sfbk");
    for (const auto& part : { list ("INFO", info), list ("sdta", sdta), list ("pdta", pdta) })
        form.insert (form.end(), part.begin(), part.end());

    std::vector<std::uint8_t> out;
    appendChunk (out, "RIFF", form);
    return out;
}

std::optional<std::size_t> Sf2BankWriter::findChunk (const std::vector<std::uint8_t>& bytes, const char* id)
{
    for (std::size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp (bytes.data() + i, id, 4) == 0)
            return i;
    return std::nullopt;
}

void Sf2BankWriter::put16 (std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t v)
{
    bytes.at (at) = static_cast<std::uint8_t> (v & 0xFF);
    bytes.at (at + 1) = static_cast<std::uint8_t> (v >> 8);
}

void Sf2BankWriter::put32 (std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes.at (at + i) = static_cast<std::uint8_t> ((v >> (8 * i)) & 0xFF);
}

} // namespace ImporterTests
