// A restore decodes each wave's text while the document is parsed, instead of
// keeping the text in the tree and decoding it afterwards. These tests hold it
// to the reader that keeps the text (the tree parsed whole, then
// Multi::fromXml) over a table of documents: the same multi or none, the same
// re-saved bytes and the same sample bytes in every zone.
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
    std::unique_ptr<Multi> readKeepingText (const std::string& text)
    {
        try
        {
            const auto document = Persistence::parseXmlText (text.data(), text.size(), Persistence::WaveText::kept);
            return document ? Multi::fromXml (document.getRootElement()) : nullptr;
        }
        catch (const Persistence::ParseError&)
        {
            return nullptr;
        }
    }

    std::vector<std::vector<std::uint8_t>> sampleBytes (const Multi& multi)
    {
        std::vector<std::vector<std::uint8_t>> bytes;
        for (std::size_t p = 0; p < partCount; ++p)
            for (const auto& zone : multi.getPart (p)->getZones())
                bytes.push_back (zone->getWave() != nullptr ? zone->getWave()->getData() : std::vector<std::uint8_t> { 1, 2, 3 });
        return bytes;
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

TEST (DocumentRestore, DecodingWhileParsingReadsWhatKeepingTheTextRead)
{
    std::size_t multisRead = 0;
    for (const auto& [name, text] : documents())
    {
        SCOPED_TRACE (name);
        const auto before = readKeepingText (text);
        const auto now = readMultiDocument (text.data(), text.size());
        ASSERT_EQ (before == nullptr, now == nullptr);
        if (before == nullptr)
            continue;
        ++multisRead;
        EXPECT_EQ (writeMultiDocument (*before), writeMultiDocument (*now));
        EXPECT_EQ (sampleBytes (*before), sampleBytes (*now));
    }
    EXPECT_GT (multisRead, 40u);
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
    }
}
