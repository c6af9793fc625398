// A restore reads the document in pieces, decodes each wave's text while the
// document is parsed, and reads each zone as soon as its element is parsed
// (then frees that element's tree), instead of keeping the text and the whole
// tree and reading them afterwards. These tests hold it to the reader that
// keeps everything (the tree parsed whole, then Multi::fromXml or
// Part::fromXml) over a table of documents: the same multi or part or none,
// the same re-saved bytes and the same sample bytes in every zone.
#include "engine/documents/DocumentReader.h"
#include "engine/documents/DocumentWriter.h"
#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/wave/WaveFile.h"
#include "engine/zone/Zone.h"
#include "persistence/Base64.h"
#include "persistence/ParseError.h"
#include "persistence/XmlDocument.h"
#include "support/HostileDocuments.h"
#include "support/TestDocuments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace SamplerEngine;

namespace
{
    /** The reader as it was: the whole text kept in the tree, then decoded. */
    template <typename Record>
    std::unique_ptr<Record> readKeepingText (const std::string& text)
    {
        try
        {
            const auto document = Persistence::parseXmlText (text.data(), text.size(), Persistence::WaveText::kept);
            return document ? Record::fromXml (document.getRootElement()) : nullptr;
        }
        catch (const Persistence::ParseError&)
        {
            return nullptr;
        }
    }

    void appendSampleBytes (const Part& part, std::vector<std::vector<std::uint8_t>>& bytes)
    {
        for (const auto& zone : part.getZones())
            bytes.push_back (zone->getWave() != nullptr ? zone->getWave()->getData() : std::vector<std::uint8_t> { 1, 2, 3 });
    }

    std::vector<std::vector<std::uint8_t>> sampleBytes (const Multi& multi)
    {
        std::vector<std::vector<std::uint8_t>> bytes;
        for (std::size_t p = 0; p < partCount; ++p)
            appendSampleBytes (*multi.getPart (p), bytes);
        return bytes;
    }

    std::vector<std::vector<std::uint8_t>> sampleBytes (const Part& part)
    {
        std::vector<std::vector<std::uint8_t>> bytes;
        appendSampleBytes (part, bytes);
        return bytes;
    }

    std::string programText (const std::string& num, const std::vector<std::string>& samples)
    {
        return "<?xml version=\"1.0\"?>\n" + TestDocuments::partText (num, samples);
    }

    std::string waveWithData (const std::string& dataElements, const std::string& nsamples = "4")
    {
        using namespace TestDocuments;
        SampleText sample;
        sample.wave.nsamples = nsamples;
        sample.wave.withData = false;
        auto text = sample.toText();
        text.insert (text.rfind ("</wave>"), dataElements);
        return multiText ({ partText ("0", { text }) });
    }

    std::vector<std::pair<std::string, std::string>> documents()
    {
        using namespace TestDocuments;
        std::vector<std::pair<std::string, std::string>> texts;
        for (const auto& entry : std::filesystem::directory_iterator (ZEN_FUZZ_CORPUS_DIR))
        {
            std::ifstream file (entry.path(), std::ios::binary);
            texts.emplace_back (entry.path().filename().string(), std::string (std::istreambuf_iterator<char> (file), {}));
        }
        for (auto& document : HostileDocuments::all())
            if (document.name.find ("20,000 zones") == std::string::npos)
                texts.emplace_back (document.name, std::move (document.text));

        const auto good = Persistence::base64Encode (std::vector<std::uint8_t> { 0, 0, 1, 0, 2, 0, 3, 0 });
        const std::pair<const char*, std::string> waves[] = {
            { "plain", "<data>" + good + "</data>" },
            { "empty data", "<data></data>" },
            { "empty element", "<data/>" },
            { "whitespace only", "<data>\n   \n</data>" },
            { "whitespace around", "<data> " + good + " </data>" },
            { "comment first", "<data><!--" + good + "--></data>" },
            { "comment after", "<data>" + good + "<!-- x -->AAAA</data>" },
            { "comment within", "<data>" + good.substr (0, 4) + "<!-- x -->" + good.substr (4) + "</data>" },
            { "cdata", "<data><![CDATA[" + good + "]]></data>" },
            { "text then cdata", "<data>" + good.substr (0, 4) + "<![CDATA[" + good.substr (4) + "]]></data>" },
            { "character references", "<data>&#65;&#65;AA" + good + "</data>" },
            { "reference in the middle", "<data>" + good.substr (0, 5) + "&#x41;" + good.substr (6) + "</data>" },
            { "ampersand", "<data>AA&amp;A" + good + "</data>" },
            { "element inside", "<data>" + good + "<x>AAAA</x></data>" },
            { "element first", "<data><x/>" + good + "</data>" },
            { "two data elements", "<data>AAAA</data><data>" + good + "</data>" },
            { "a bad one last", "<data>" + good + "</data><data>A!AA</data>" },
            { "padding in the middle", "<data>AA==" + good + "</data>" },
            { "one byte", "<data>AA==</data>" },
            { "one byte, fourth unread", "<data>AA=B</data>" },
            { "two bytes", "<data>AAA=</data>" },
            { "length not a multiple of four", "<data>" + good + "A</data>" },
            { "non-ASCII", "<data>" + good + "\xC3\xA9</data>" },
            { "longer than promised", "<data>" + Persistence::base64Encode (std::vector<std::uint8_t> (1001, 7)) + "</data>" },
        };
        for (const auto& [name, data] : waves)
        {
            texts.emplace_back (name, waveWithData (data));
            texts.emplace_back (std::string (name) + ", no frames", waveWithData (data, "0"));
        }
        texts.emplace_back ("data outside a wave", multiWithSample (sampleWith ("<data>" + good + "</data>")));

        // Zones where the readers look for them and elsewhere, with what the
        // parser reports besides elements around and inside them.
        const auto zone = [] (const std::string& name) { SampleText s; s.nameAttribute = " name=\"" + name + "\""; return s.toText(); };
        const auto badZone = sampleWith (element ("detune", "not a number")).toText();
        const auto inSamples = [] (const std::string& samples) { return "<part num=\"1\"><samples>" + samples + "</samples></part>"; };
        const auto inParts = [] (const std::string& parts) { return "<?xml version=\"1.0\"?>\n<zentraphine><parts>" + parts + "</parts></zentraphine>"; };
        texts.emplace_back ("zones in every place", inParts (inSamples (zone ("a") + "<sample><sample name=\"nested\"/></sample>" + zone ("b"))
                                                             + "<part num=\"2\">" + zone ("beside samples") + "<samples/><samples>" + zone ("second samples") + "</samples></part>")
                                                     + "<samples>" + zone ("outside") + "</samples>");
        texts.emplace_back ("a part outside the parts", "<zentraphine><part num=\"3\"><samples>" + zone ("lost") + "</samples></part><parts>"
                                                        + inSamples (zone ("kept")) + "</parts><parts>" + inSamples (zone ("again")) + "</parts></zentraphine>");
        texts.emplace_back ("comments and instructions among and in zones",
                            inParts (inSamples ("<!-- before -->" + zone ("a") + "<?pi x?>"
                                                + zone ("b").insert (zone ("b").find ('>') + 1, "<!-- first child --><?pi y?>") + "<!-- after -->")));
        texts.emplace_back ("entities and references in names", inParts (inSamples (zone ("&lt;&amp;&gt;&quot;&apos; &#9;&#10;&#13;&#x1F3B9; a\tb\nc"))));
        texts.emplace_back ("namespaces", inParts (inSamples ("<x:sample xmlns:x=\"urn:z\" x:name=\"prefixed\"><basenote>60</basenote></x:sample>"
                                                                + zone ("plain").insert (7, " xmlns=\"urn:d\""))));
        texts.emplace_back ("an undeclared prefix", inParts (inSamples ("<y:sample name=\"undeclared\"/>" + zone ("after"))));
        texts.emplace_back ("a bad zone after good ones", inParts (inSamples (zone ("a") + zone ("b") + badZone)));
        texts.emplace_back ("a bad zone, then a broken document", inParts (inSamples (zone ("a") + badZone)) + "<broken");
        texts.emplace_back ("good zones, then a broken document", inParts (inSamples (zone ("a") + zone ("b"))) + "</zentraphine>");
        texts.emplace_back ("a bad part number after its zones", inParts ("<part num=\"x\"><samples>" + zone ("a") + "</samples></part>"));
        texts.emplace_back ("a bad zone in a part the multi drops", inParts ("<part num=\"99\"><samples>" + badZone + "</samples></part>"));
        texts.emplace_back ("a program", programText ("4", { zone ("p1"), zone ("p2") }));
        texts.emplace_back ("a program in a program", "<part num=\"1\"><samples>" + zone ("outer") + "</samples><part num=\"2\"><samples>"
                                                       + zone ("inner") + "</samples></part></part>");
        texts.emplace_back ("a program with a bad zone", programText ("4", { zone ("p1"), badZone }));

        // Waves of every length modulo three, long enough to come in many pieces.
        for (const std::size_t length : { 299'999u, 300'000u, 300'001u })
        {
            std::vector<std::uint8_t> bytes (length);
            for (std::size_t i = 0; i < length; ++i)
                bytes[i] = static_cast<std::uint8_t> (i * 7919u >> 3);
            texts.emplace_back ("long wave " + std::to_string (length),
                                waveWithData ("<data>" + Persistence::base64Encode (bytes) + "</data>", std::to_string (length / 2)));
        }
        return texts;
    }
}

TEST (DocumentRestore, ReadingWhileParsingReadsWhatKeepingEverythingRead)
{
    std::size_t multisRead = 0, programsRead = 0;
    for (const auto& [name, text] : documents())
    {
        SCOPED_TRACE (name);
        const auto before = readKeepingText<Multi> (text);
        const auto now = readMultiDocument (text.data(), text.size());
        ASSERT_EQ (before == nullptr, now == nullptr);
        if (before != nullptr)
        {
            ++multisRead;
            EXPECT_EQ (writeMultiDocument (*before), writeMultiDocument (*now));
            EXPECT_EQ (sampleBytes (*before), sampleBytes (*now));
        }

        const auto programBefore = readKeepingText<Part> (text);
        const auto program = readProgramDocument (text.data(), text.size());
        ASSERT_EQ (programBefore == nullptr, program == nullptr);
        if (programBefore != nullptr)
        {
            ++programsRead;
            EXPECT_EQ (writeProgramDocument (*programBefore), writeProgramDocument (*program));
            EXPECT_EQ (sampleBytes (*programBefore), sampleBytes (*program));
        }
    }
    EXPECT_GT (multisRead, 40u);
    EXPECT_GE (programsRead, 3u);
}

TEST (DocumentRestore, RefusalsAndTheirReasonsAreUnchanged)
{
    for (const auto& [name, text] : documents())
    {
        SCOPED_TRACE (name);
        const auto kept = Persistence::parseXmlText (text.data(), text.size(), Persistence::WaveText::kept);
        const auto decoded = Persistence::parseXmlText (text.data(), text.size(), Persistence::WaveText::decoded);
        EXPECT_EQ (static_cast<bool> (kept), static_cast<bool> (decoded));
        EXPECT_EQ (kept.getProblem(), decoded.getProblem());
        const auto inPieces = Persistence::parseXmlTextInPieces (text.data(), text.size(), Persistence::WaveText::decoded);
        EXPECT_EQ (kept.getProblem(), inPieces.getProblem());

        // Elements read early and emptied change nothing about what is refused, nor why.
        std::size_t early = 0;
        const Persistence::EarlyElements everySample { { "zentraphine", "parts", "part", "samples", "sample" }, [&early] (const xmlNode*) { ++early; } };
        const auto emptied = Persistence::parseXmlTextInPieces (text.data(), text.size(), Persistence::WaveText::decoded, &everySample);
        EXPECT_EQ (kept.getProblem(), emptied.getProblem());
    }
}
