// Documents written as text by TextElementWriter have the bytes xmlToText
// gives for the tree TreeElementWriter builds from the same calls: every
// character in texts and attribute values, elements at every depth, empty
// elements and texts, base64 in pieces, and an output that fails.
#include "persistence/Base64.h"
#include "persistence/TextElementWriter.h"
#include "persistence/TreeElementWriter.h"
#include "persistence/XmlDocument.h"
#include "persistence/XmlOutput.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Persistence;

namespace
{
    class StringOutput final : public XmlOutput
    {
    public:
        void write (const char* bytes, std::size_t count) override
        {
            text.append (bytes, count);
            ++pieces;
        }
        std::string text;
        std::size_t pieces = 0;
    };

    using Script = std::function<void (ElementWriter&)>;

    /** The script written as text, and as a tree dumped by libxml2. */
    std::pair<std::string, std::string> bothWays (const Script& script)
    {
        StringOutput output;
        TextElementWriter text (output);
        script (text);
        text.finish();

        TreeElementWriter tree;
        script (tree);
        return { output.text, xmlToText (tree.release()) };
    }

    std::vector<std::uint8_t> bytesOf (std::size_t count)
    {
        std::vector<std::uint8_t> bytes (count);
        for (std::size_t i = 0; i < count; ++i)
            bytes[i] = static_cast<std::uint8_t> (i * 7 + (i >> 8));
        return bytes;
    }

    /** Texts with every single byte, the edges of UTF-8 and of the characters
        XML allows, malformed sequences, and seeded random mixtures of them. */
    std::vector<std::string> awkwardTexts()
    {
        std::vector<std::string> texts { "", " ", "plain", "<sample/>", "a&b \"quoted\" 'single'", "]]> --> <!--",
                                         "&amp; &#38; &lt;", "tab\there\nline\rreturn\r\n", "\x7f",
                                         "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xED\xA0\x80", "\xED\xBF\xBF",
                                         "\xEE\x80\x80", "\xEF\xBF\xBD", "\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xF0\x90\x80\x80",
                                         "\xF4\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xC0\x80", "\xC1\xBF",
                                         "\xE0\x80\x80", "\xF0\x80\x80\x80", "half \xE2\x82", "\xE2\x82 half", "\x80\xBF",
                                         "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB9" };
        for (int byte = 0; byte < 256; ++byte)
            texts.push_back (std::string ("a") + static_cast<char> (byte) + "b");

        const char pieces[][5] = { "<", ">", "&", "\"", "'", "\t", "\n", "\r", "\x01", "\x1f", "\xC3\xA9", "\xE2\x82\xAC",
                                   "\xF0\x9F\x8E\xB9", "\xE9", "\xBF", "\xEF\xBF\xBE", "x", " ", "=" };
        std::mt19937 random (20261221);
        for (int i = 0; i < 2000; ++i)
        {
            std::string text;
            const auto length = random() % 24;
            for (std::uint32_t j = 0; j < length; ++j)
                text += pieces[random() % std::size (pieces)];
            texts.push_back (std::move (text));
        }
        return texts;
    }
}

TEST (TextElementWriter, EveryCharacterIsWrittenAsTheTreeDumpsIt)
{
    const auto texts = awkwardTexts();
    const auto [text, tree] = bothWays ([&] (ElementWriter& writer)
    {
        writer.startElement ("root");
        for (const auto& value : texts)
        {
            writer.startElement ("item");
            writer.addAttribute ("name", value);
            writer.addAttribute ("second", value + value);
            writer.addText (value);
            writer.endElement();
            writer.addTextElement ("plain", value);
        }
        writer.endElement();
    });
    EXPECT_EQ (text, tree);
}

TEST (TextElementWriter, ElementsAtEveryDepthEmptyOnesAndBase64InPieces)
{
    const std::vector<std::size_t> base64Lengths { 0, 1, 2, 3, 4, 5, 49151, 49152, 49153, 100000 };
    const auto [text, tree] = bothWays ([&] (ElementWriter& writer)
    {
        // Deeper than the 30 levels libxml2 indents.
        constexpr int depth = 40;
        for (int level = 0; level < depth; ++level)
        {
            writer.startElement ("level");
            if (level % 3 == 0)
                writer.addAttribute ("n", std::to_string (level));
            writer.startElement ("empty");
            writer.endElement();
            writer.startElement ("emptywithattribute");
            writer.addAttribute ("a", "1");
            writer.endElement();
            writer.addTextElement ("emptytext", "");
            if (level == 5 || level == 35)
                for (const auto count : base64Lengths)
                {
                    const auto bytes = bytesOf (count);
                    writer.startElement ("blob");
                    writer.addBase64 (bytes.data(), bytes.size());
                    writer.endElement();
                }
        }
        for (int level = 0; level < depth; ++level)
            writer.endElement();
    });
    EXPECT_EQ (text, tree);

    for (const auto count : base64Lengths)
    {
        const auto bytes = bytesOf (count);
        const auto [blob, blobTree] = bothWays ([&] (ElementWriter& writer)
        {
            writer.startElement ("blob");
            writer.addBase64 (bytes.data(), bytes.size());
            writer.endElement();
        });
        EXPECT_EQ (blob, blobTree) << count;
        EXPECT_NE (blob.find ("<blob>" + base64Encode (bytes) + "</blob>"), std::string::npos) << count;
    }
}

TEST (TextElementWriter, ManyElementsGoOutInPiecesOfTheWholeText)
{
    const auto [text, tree] = bothWays ([] (ElementWriter& writer)
    {
        writer.startElement ("root");
        for (int i = 0; i < 20000; ++i)
            writer.addTextElement ("value", std::to_string (i * 3) + " <&>");
        writer.endElement();
    });
    EXPECT_EQ (text, tree);

    StringOutput output;
    TextElementWriter writer (output);
    writer.startElement ("root");
    for (int i = 0; i < 20000; ++i)
        writer.addTextElement ("value", std::to_string (i * 3) + " <&>");
    writer.endElement();
    EXPECT_GT (output.pieces, 3u);   // handed over while it is written, not at the end
    writer.finish();
    EXPECT_EQ (output.text, text);
}

TEST (TextElementWriter, AnOutputThatFailsStopsTheDocumentAndMisuseIsRefused)
{
    class FullOutput final : public XmlOutput
    {
    public:
        void write (const char* bytes, std::size_t count) override
        {
            if (text.size() + count > 100)
                throw std::bad_alloc();
            text.append (bytes, count);
        }
        std::string text;
    };

    const auto bytes = bytesOf (1000);
    FullOutput output;
    TextElementWriter writer (output);
    writer.startElement ("root");
    writer.addTextElement ("small", "fits in the writer's own piece");
    writer.startElement ("blob");
    EXPECT_THROW (writer.addBase64 (bytes.data(), bytes.size()), std::bad_alloc);
    EXPECT_LE (output.text.size(), 100u);

    const std::vector<std::pair<const char*, Script>> misuses {
        { "text after an element", [] (ElementWriter& w) { w.startElement ("r"); w.startElement ("e"); w.endElement(); w.addText ("t"); } },
        { "element after a text", [] (ElementWriter& w) { w.startElement ("r"); w.addText ("t"); w.startElement ("e"); } },
        { "attribute after content", [] (ElementWriter& w) { w.startElement ("r"); w.addText ("t"); w.addAttribute ("a", "v"); } },
        { "a second root", [] (ElementWriter& w) { w.startElement ("r"); w.endElement(); w.startElement ("s"); } },
        { "an end without a start", [] (ElementWriter& w) { w.startElement ("r"); w.endElement(); w.endElement(); } },
    };
    for (const auto& [name, misuse] : misuses)
    {
        StringOutput sink;
        TextElementWriter text (sink);
        EXPECT_THROW (misuse (text), std::logic_error) << name;
    }
}
