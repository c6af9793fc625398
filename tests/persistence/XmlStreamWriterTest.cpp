// Documents written in pieces by XmlStreamWriter have the bytes xmlToText
// gives for the whole tree: placeholders found wherever the serializer's
// pieces split them, elements written at any depth, base64 in pieces.
#include "persistence/Base64.h"
#include "persistence/XmlDocument.h"
#include "persistence/XmlOutput.h"
#include "persistence/XmlStreamWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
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

    std::vector<std::uint8_t> bytesOf (std::size_t count)
    {
        std::vector<std::uint8_t> bytes (count);
        for (std::size_t i = 0; i < count; ++i)
            bytes[i] = static_cast<std::uint8_t> (i * 7 + (i >> 8));
        return bytes;
    }

    /** An item as a record writes it: an attribute that needs escaping, a text
        child and, deferred or not, a blob of base64 text. */
    xmlNode* makeItem (std::size_t index, bool deferBlob)
    {
        auto* item = newElement ("item");
        setAttribute (item, "name", "n\xC3\xA9<" + std::to_string (index) + "> & \"q\"\t");
        addTextElement (item, "value", std::to_string (index * 3) + " <&>");
        auto* inner = addChild (item, newElement ("inner"));
        if (deferBlob)
            addChild (inner, newElement ("blob"));
        else
            addAsciiTextElement (inner, "blob", base64Encode (bytesOf (index * 37 % 5000)));
        return item;
    }

    xmlNode* makeList (std::size_t items, bool asPlaceholders)
    {
        auto* root = newElement ("root");
        auto* list = addChild (root, newElement ("list"));
        addChild (root, newElement ("empty"));
        for (std::size_t i = 0; i < items; ++i)
            addChild (list, asPlaceholders ? newElement ("item") : makeItem (i, false));
        return root;
    }
}

TEST (XmlStreamWriter, PiecesGiveTheBytesOfTheWholeTree)
{
    for (const std::size_t items : { 0, 1, 3, 2000 })
    {
        SCOPED_TRACE (items);
        const auto expected = xmlToText (makeList (items, false));

        StringOutput output;
        XmlStreamWriter writer (output);
        std::size_t filled = 0;
        writer.writeDocument (makeList (items, true), "item", [&] (std::size_t index)
        {
            EXPECT_EQ (index, filled++);
            writer.writeElement (makeItem (index, true), 2, "blob", [&] (std::size_t)
            {
                const auto bytes = bytesOf (index * 37 % 5000);
                writer.writeMarkup ("<blob>");
                writer.writeBase64 (bytes.data(), bytes.size());
                writer.writeMarkup ("</blob>");
            });
        });
        EXPECT_EQ (filled, items);
        EXPECT_EQ (output.text, expected);
        if (items > 1000)
        {
            EXPECT_GT (output.pieces, 1000u);   // written in many pieces, placeholders among them
        }
    }
}

TEST (XmlStreamWriter, ElementsAtEveryDepthAndBase64InPieces)
{
    for (const std::size_t depth : { 0, 1, 2, 7 })
    {
        // The element's text, as the whole document holds it at that depth.
        xmlNode* chain = makeItem (5, false);
        for (std::size_t level = 0; level < depth; ++level)
        {
            auto* parent = newElement ("level");
            addChild (parent, chain);
            chain = parent;
        }
        const auto document = xmlToText (chain);
        const auto start = document.find ("<item");
        const auto end = document.find ("</item>") + 7;

        StringOutput output;
        XmlStreamWriter writer (output);
        writer.writeElement (makeItem (5, false), depth, nullptr, {});
        EXPECT_EQ (output.text, document.substr (start, end - start)) << depth;
    }

    for (const std::size_t count : { 0, 1, 2, 3, 49151, 49152, 49153, 100000 })
    {
        const auto bytes = bytesOf (count);
        StringOutput output;
        XmlStreamWriter (output).writeBase64 (bytes.data(), bytes.size());
        EXPECT_EQ (output.text, base64Encode (bytes)) << count;
    }
}

TEST (XmlStreamWriter, AnOutputThatFailsStopsTheDocument)
{
    class FullOutput final : public XmlOutput
    {
    public:
        void write (const char*, std::size_t count) override
        {
            if (count > 0)
                throw std::bad_alloc();
        }
    };

    FullOutput output;
    XmlStreamWriter writer (output);
    std::size_t filled = 0;
    EXPECT_THROW (writer.writeDocument (makeList (50, true), "item", [&] (std::size_t) { ++filled; }), std::bad_alloc);
    EXPECT_EQ (filled, 0u);
    EXPECT_THROW (writer.writeElement (makeItem (1, false), 3, nullptr, {}), std::bad_alloc);
}
