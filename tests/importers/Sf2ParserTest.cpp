// The SoundFont 2 reader on banks the tests write: generators resolved across
// the two levels, samples with their 24-bit bytes and links, the part of a
// sample a zone plays, and broken banks, which give an error or a warning and
// never a crash.

#include "importers/Sf2BankWriter.h"

#include "importers/common/ImportReport.h"
#include "importers/sf2/Sf2Bank.h"
#include "importers/sf2/Sf2Parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
using ImporterTests::Sf2BankWriter;
using Importers::ImportReport;
using Importers::Sf2Bank;
using Importers::Sf2Generator;
using Importers::Sf2Parser;
using G = Importers::Sf2Generator;

std::vector<std::int16_t> ramp (std::size_t length)
{
    std::vector<std::int16_t> points (length);
    for (std::size_t i = 0; i < length; ++i)
        points[i] = static_cast<std::int16_t> (i * 100);
    return points;
}

/** Two levels with global zones on both, a preset offset replacing a preset
    global one, generators a preset may not hold, and ranges to intersect. */
Sf2BankWriter layeredBank()
{
    Sf2BankWriter w;
    w.samples.push_back ({ "Tone", ramp (1000), {}, 100, 900, 32000, 57, -12, 0, 1 });

    Sf2BankWriter::Instrument instrument { "Layered", {} };
    instrument.zones.push_back ({ { w.range (G::keyRange, 0, 100), w.value (G::initialAttenuation, 100),
                                    w.value (G::pan, -200), w.value (G::sampleModes, 1) }, 2 });
    instrument.zones.push_back ({ { w.range (G::keyRange, 40, 80), w.value (G::pan, 100), w.value (G::sampleID, 0) }, 0 });
    instrument.zones.push_back ({ { w.value (G::coarseTune, 2), w.value (G::sampleID, 0),
                                    w.value (G::fineTune, 33) }, 1 });   // after sampleID: not the zone's
    w.instruments.push_back (instrument);

    Sf2BankWriter::Preset preset { "Layered Preset", 5, 1, {} };
    preset.zones.push_back ({ { w.value (G::initialAttenuation, 50), w.value (G::coarseTune, 1),
                                w.value (G::sampleModes, 3) }, 1 });
    preset.zones.push_back ({ { w.range (G::keyRange, 60, 127), w.range (G::velRange, 10, 100),
                                w.value (G::coarseTune, -3), w.value (G::fineTune, 7), w.value (G::instrument, 0) }, 0 });
    preset.zones.push_back ({ { w.range (G::keyRange, 110, 127), w.value (G::instrument, 0) }, 0 });   // meets no instrument zone
    w.presets.push_back (preset);
    w.presets.push_back ({ "Second", 0, 128, { { { w.value (G::instrument, 0) }, 0 } } });
    return w;
}

std::unique_ptr<Sf2Bank> parse (const std::vector<std::uint8_t>& bytes, ImportReport& report, std::string& error)
{
    return Sf2Parser::parse (bytes.data(), bytes.size(), report, error);
}

bool anyWarningHas (const ImportReport& report, const std::string& text)
{
    for (const auto& warning : report.getWarnings())
        if (warning.find (text) != std::string::npos)
            return true;
    return false;
}
}

TEST (Sf2Parser, ResolvesGlobalZonesPresetOffsetsAndRangeIntersections)
{
    const auto bytes = layeredBank().build();
    ImportReport report;
    std::string error;
    const auto bank = parse (bytes, report, error);
    ASSERT_NE (bank, nullptr) << error;
    EXPECT_TRUE (report.getWarnings().empty());
    EXPECT_EQ (bank->getName(), "Test Bank");

    ASSERT_EQ (bank->getPresets().size(), 2u);
    EXPECT_EQ (bank->getPresets()[0].name, "Layered Preset");
    EXPECT_EQ (bank->getPresets()[0].bank, 1);
    EXPECT_EQ (bank->getPresets()[0].program, 5);
    EXPECT_EQ (bank->findPreset (128, 0), std::optional<std::size_t> (1));
    EXPECT_EQ (bank->findPreset ("  layered PRESET "), std::optional<std::size_t> (0));
    EXPECT_FALSE (bank->findPreset (0, 0).has_value());

    const auto zones = bank->resolvePreset (0, report);
    ASSERT_EQ (zones.size(), 2u);

    // The instrument zone's own range within the preset zone's; its pan replaces
    // the global one; attenuation is the instrument global's plus the preset global's;
    // the preset zone's coarse tune replaces the preset global's and adds to the instrument's 0.
    const auto& first = zones[0];
    EXPECT_EQ (first.keyLow, 60);
    EXPECT_EQ (first.keyHigh, 80);
    EXPECT_EQ (first.velocityLow, 10);
    EXPECT_EQ (first.velocityHigh, 100);
    EXPECT_EQ (first.get (G::pan), 100);
    EXPECT_EQ (first.get (G::initialAttenuation), 150);
    EXPECT_EQ (first.get (G::coarseTune), -3);
    EXPECT_EQ (first.get (G::fineTune), 7);
    EXPECT_EQ (first.get (G::sampleModes), 1) << "sampleModes may not be set by a preset";
    EXPECT_EQ (first.get (G::initialFilterFc), 13500) << "defaults where no level sets a generator";
    EXPECT_EQ (first.get (G::scaleTuning), 100);
    EXPECT_EQ (first.get (G::overridingRootKey), -1);
    EXPECT_EQ (first.modulators, 2u + 1u) << "the instrument's global modulators and the preset global's";
    EXPECT_TRUE (first.isSet (G::pan));
    EXPECT_FALSE (first.isSet (G::releaseVolEnv));
    EXPECT_EQ (first.instrumentName, "Layered");

    // Inherits the global key range; generators after its sample are not its own.
    const auto& second = zones[1];
    EXPECT_EQ (second.keyLow, 60);
    EXPECT_EQ (second.keyHigh, 100);
    EXPECT_EQ (second.get (G::coarseTune), 2 - 3);
    EXPECT_EQ (second.get (G::fineTune), 7);
    EXPECT_EQ (second.get (G::pan), -200);
    EXPECT_EQ (second.modulators, 2u + 1u + 1u);

    EXPECT_EQ (report.getUnmapped().count ("sampleModes at preset level (ignored)"), 1u);

    // A preset over an instrument, without global zones of its own: the instrument's values as they are.
    const auto plain = bank->resolvePreset (1, report);
    ASSERT_EQ (plain.size(), 2u);
    EXPECT_EQ (plain[0].keyHigh, 80);
    EXPECT_EQ (plain[0].get (G::initialAttenuation), 100);
    EXPECT_EQ (plain[1].get (G::coarseTune), 2);
    EXPECT_TRUE (bank->resolvePreset (7, report).empty());

    const auto& header = bank->getSampleHeaders().at (0);
    EXPECT_EQ (header.name, "Tone");
    EXPECT_EQ (header.pcmFrames(), 1000);
    EXPECT_EQ (header.loopStartWithin(), 100);
    EXPECT_EQ (header.loopEndWithin(), 900);
    EXPECT_EQ (header.sampleRate, 32000u);
    EXPECT_EQ (header.rootKey(), 57);
    EXPECT_EQ (header.pitchCorrection, -12);
    EXPECT_EQ (bank->samplePoint16 (header.start + 7), 700);
}

TEST (Sf2Parser, SamplesKeepTheir24BitBytesLinksAndWindows)
{
    Sf2BankWriter w;
    w.write24Bit = true;
    w.samples.push_back ({ "Left", { 1, -1, 300, -32768 }, { 0x12, 0xFF, 0x00, 0x80 }, 0, 4, 48000, 60, 0, 1, 4 });
    w.samples.push_back ({ "Right", { 2, 3, 4, 5 }, {}, 0, 4, 48000, 255, 0, 0, 2 });
    w.instruments.push_back ({ "Stereo", { { { w.value (G::pan, -500), w.value (G::sampleID, 0) }, 0 },
                                           { { w.value (G::pan, 500), w.value (G::sampleID, 1) }, 0 } } });
    w.presets.push_back ({ "Stereo", 0, 0, { { { w.value (G::instrument, 0) }, 0 } } });

    ImportReport report;
    std::string error;
    auto bytes = w.build();
    auto bank = parse (bytes, report, error);
    ASSERT_NE (bank, nullptr) << error;
    ASSERT_TRUE (bank->has24BitSamples());
    const auto& left = bank->getSampleHeaders().at (0);
    const auto& right = bank->getSampleHeaders().at (1);
    EXPECT_TRUE (left.isLeft());
    EXPECT_TRUE (right.isRight());
    EXPECT_EQ (left.link, 1);
    EXPECT_EQ (right.rootKey(), 60) << "no original pitch (255) reads as key 60";
    EXPECT_EQ (bank->samplePoint24 (left.start + 0), 1 * 256 + 0x12);
    EXPECT_EQ (bank->samplePoint24 (left.start + 1), -1 * 256 + 0xFF);
    EXPECT_EQ (bank->samplePoint24 (left.start + 3), -32768 * 256 + 0x80);
    EXPECT_EQ (bank->samplePoint24 (bank->numSamplePoints()), 0) << "past the data reads as silence";

    // A bank older than the 24-bit extension keeps 16 bits, and says so.
    Sf2BankWriter::put16 (bytes, *Sf2BankWriter::findChunk (bytes, "ifil") + 10, 1);
    ImportReport oldReport;
    bank = parse (bytes, oldReport, error);
    ASSERT_NE (bank, nullptr) << error;
    EXPECT_FALSE (bank->has24BitSamples());
    EXPECT_TRUE (anyWarningHas (oldReport, "played as 16-bit"));

    // The window a zone plays: coarse and fine offsets add up; what runs outside is brought back in.
    Importers::Sf2Zone zone;
    for (std::size_t g = 0; g < G::count; ++g)
        zone.values[g] = G::defaultOf (static_cast<std::uint16_t> (g));
    Importers::Sf2SampleHeader header;
    header.start = 1000;
    header.end = 1000 + 100000;
    header.loopStart = 1000 + 50000;
    header.loopEnd = 1000 + 90000;
    zone.values[G::startAddrsCoarseOffset] = 1;
    zone.values[G::startAddrsOffset] = -768;
    zone.values[G::endAddrsOffset] = -16;
    zone.values[G::startloopAddrsOffset] = 4;
    zone.values[G::startloopAddrsCoarseOffset] = 1;
    zone.values[G::endloopAddrsCoarseOffset] = -1;
    auto window = zone.windowIn (header, header.pcmFrames());
    EXPECT_EQ (window.start, 32000);
    EXPECT_EQ (window.end, 100000 - 16);
    EXPECT_EQ (window.loopStart, 50004 + 32768);
    EXPECT_EQ (window.loopEnd, 90000 - 32768);
    EXPECT_FALSE (window.clamped);
    EXPECT_FALSE (window.loopCut);
    EXPECT_FALSE (window.loopUsable) << "a loop that ends before it starts plays nothing";

    zone.values[G::startloopAddrsCoarseOffset] = 0;
    zone.values[G::endloopAddrsCoarseOffset] = 1;    // past the end
    zone.values[G::startAddrsOffset] = -40000;       // before the start
    window = zone.windowIn (header, header.pcmFrames());
    EXPECT_EQ (window.start, 0);
    EXPECT_TRUE (window.clamped);
    EXPECT_TRUE (window.loopCut);
    EXPECT_EQ (window.loopEnd, window.end);
    EXPECT_TRUE (window.loopUsable);

    // A start offset past where the end offset puts the end: an empty window, never an inverted one.
    zone.values[G::startAddrsCoarseOffset] = 3;      // 98 304 frames in
    zone.values[G::startAddrsOffset] = 0;
    zone.values[G::endAddrsCoarseOffset] = -1;       // 67 232 frames long
    window = zone.windowIn (header, header.pcmFrames());
    EXPECT_EQ (window.start, 98304);
    EXPECT_EQ (window.end, window.start);
    EXPECT_TRUE (window.clamped);
    EXPECT_FALSE (window.loopUsable);
}

namespace
{
struct Breakage
{
    const char* name;
    std::function<void (std::vector<std::uint8_t>&)> breakIt;
    /** Part of the error the whole bank gives, or empty when it still parses. */
    const char* error;
    /** Part of a warning it gives when it parses (parse or resolving), or empty. */
    const char* warning;
};

void patch32At (std::vector<std::uint8_t>& bytes, const char* chunk, std::size_t offset, std::uint32_t value)
{
    Sf2BankWriter::put32 (bytes, *Sf2BankWriter::findChunk (bytes, chunk) + offset, value);
}

/** Two more bytes in a table, its list and the form grown to match: a well-formed RIFF tree around a bad table. */
void growChunk (std::vector<std::uint8_t>& bytes, const char* chunk, std::uint32_t extra)
{
    const auto at = *Sf2BankWriter::findChunk (bytes, chunk);
    const auto read32 = [&bytes] (std::size_t i)
    {
        return static_cast<std::uint32_t> (bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (bytes[i + 3] << 24));
    };
    const auto size = read32 (at + 4);
    bytes.insert (bytes.begin() + static_cast<std::ptrdiff_t> (at + 8 + size), extra, 0);
    Sf2BankWriter::put32 (bytes, at + 4, size + extra);
    const auto list = *Sf2BankWriter::findChunk (bytes, "pdta") - 8;
    Sf2BankWriter::put32 (bytes, list + 4, read32 (list + 4) + extra);
    Sf2BankWriter::put32 (bytes, 4, read32 (4) + extra);
}

void patch16At (std::vector<std::uint8_t>& bytes, const char* chunk, std::size_t offset, std::uint16_t value)
{
    Sf2BankWriter::put16 (bytes, *Sf2BankWriter::findChunk (bytes, chunk) + offset, value);
}
}

TEST (Sf2Parser, BrokenBanksGiveAnErrorOrAWarningNeverACrash)
{
    const auto good = layeredBank().build();

    const Breakage table[] = {
        { "empty", [] (auto& b) { b.clear(); }, "no RIFF sfbk", "" },
        { "a WAV file", [] (auto& b) { std::memcpy (b.data() + 8, "WAVE", 4); }, "no RIFF sfbk", "" },
        { "a RIFF size past the end", [] (auto& b) { Sf2BankWriter::put32 (b, 4, 0x7FFFFFF0u); }, "", "the file holds" },
        { "sample data that claims more than the bank",
          [] (auto& b) { patch32At (b, "smpl", 4, 0x40000000u); }, "", "" },
        { "a table size that lies",
          [] (auto& b) { patch32At (b, "pgen", 4, 0x10000000u); }, "cut short", "" },
        { "a table of broken records", [] (auto& b) { growChunk (b, "pbag", 2); }, "not a whole number", "" },
        { "no sample headers", [] (auto& b) { std::memcpy (b.data() + *Sf2BankWriter::findChunk (b, "shdr"), "xxxx", 4); },
          "no shdr", "" },
        { "no preset data", [] (auto& b) { std::memcpy (b.data() + *Sf2BankWriter::findChunk (b, "pdta"), "xxxx", 4); },
          "no preset data", "" },
        { "zone lists that run backwards", [] (auto& b) { patch16At (b, "phdr", 8 + 24, 4); }, "run backwards", "" },
        { "the presets' zones past the bag table", [] (auto& b) { patch16At (b, "phdr", 8 + 38 + 24, 200); patch16At (b, "phdr", 8 + 76 + 24, 200); },
          "", "lie outside" },
        { "generators past their table", [] (auto& b) { patch16At (b, "pbag", 8 + 4, 0xFFF0); }, "", "lie outside the bank's" },
        { "an instrument that does not exist",
          [] (auto& b) { patch16At (b, "pgen", 8 + 4 * 7 + 2, 9); }, "", "names instrument 9" },
        { "a sample that does not exist",
          [] (auto& b) { patch16At (b, "igen", 8 + 4 * 6 + 2, 42); }, "", "names sample 42" },
        { "a sample that runs past the data",
          [] (auto& b) { patch32At (b, "shdr", 8 + 24, 0x00FFFFFFu); }, "", "past the sample data" },
        { "a sample that ends before it starts",
          [] (auto& b) { patch32At (b, "shdr", 8 + 20, 5000); }, "", "where it starts" },
        { "a sample rate of 0", [] (auto& b) { patch32At (b, "shdr", 8 + 36, 0); }, "", "sample rate of 0" },
    };

    for (const auto& breakage : table)
    {
        SCOPED_TRACE (breakage.name);
        auto bytes = good;
        breakage.breakIt (bytes);
        ImportReport report;
        std::string error;
        const auto bank = parse (bytes, report, error);
        if (*breakage.error != 0)
        {
            EXPECT_EQ (bank, nullptr);
            EXPECT_NE (error.find (breakage.error), std::string::npos) << error;
            continue;
        }
        ASSERT_NE (bank, nullptr) << error;
        for (std::size_t p = 0; p < bank->getPresets().size(); ++p)
            bank->resolvePreset (p, report);
        if (*breakage.warning != 0)
        {
            EXPECT_TRUE (anyWarningHas (report, breakage.warning));
        }
    }

    // Every cut of the bank: an error or a bank, and what a bank gives stays inside its bytes.
    for (std::size_t length = 0; length < good.size(); ++length)
    {
        std::vector<std::uint8_t> bytes (good.begin(), good.begin() + static_cast<std::ptrdiff_t> (length));
        ImportReport report;
        std::string error;
        const auto bank = parse (bytes, report, error);
        if (bank == nullptr)
        {
            EXPECT_FALSE (error.empty()) << length;
            continue;
        }
        EXPECT_LE (bank->getSampleByteCount(), length);
        for (std::size_t p = 0; p < bank->getPresets().size(); ++p)
            for (const auto& zone : bank->resolvePreset (p, report))
            {
                const auto& header = bank->getSampleHeaders().at (zone.sampleIndex);
                ASSERT_TRUE (header.usable);
                EXPECT_LE (header.end, bank->numSamplePoints()) << length;
            }
    }
}
