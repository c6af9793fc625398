#include "persistence/ParseError.h"
#include "persistence/RecordXml.h"
#include "persistence/XmlDocument.h"

#include <libxml/tree.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Persistence;
using namespace std::string_literals;

namespace
{
    XmlDocument parse (const std::string& text)
    {
        return parseXmlText (text.data(), text.size());
    }

    /** The ASCII text in UTF-16, little- or big-endian, with or without a byte-order mark. */
    std::string inUtf16 (const std::string& ascii, bool bigEndian, bool withMark)
    {
        std::string encoded = withMark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
        for (const char c : ascii)
            encoded += bigEndian ? std::string { '\0', c } : std::string { c, '\0' };
        return encoded;
    }

    /** The ASCII text in UTF-32 little-endian with a byte-order mark. */
    std::string inUtf32 (const std::string& ascii)
    {
        std::string encoded ("\xFF\xFE\0\0", 4);
        for (const char c : ascii)
            encoded += std::string { c, '\0', '\0', '\0' };
        return encoded;
    }

    const xmlNode* firstElementChild (const xmlNode* node)
    {
        auto* child = firstChild (node);
        while (child != nullptr && ! isElement (child))
            child = nextSibling (child);
        return child;
    }

    const xmlNode* nextElementSibling (const xmlNode* node)
    {
        auto* sibling = nextSibling (node);
        while (sibling != nullptr && ! isElement (sibling))
            sibling = nextSibling (sibling);
        return sibling;
    }

    // <zentraphine><parts><part num="3"><samples/><gain>0.5</gain></part></parts>
    // <note>…</note></zentraphine>, with markup and a non-ASCII character in the texts.
    xmlNode* makeNestedTree()
    {
        auto* root = newElement ("zentraphine");
        auto* parts = addChild (root, newElement ("parts"));
        auto* part = addChild (parts, newElement ("part"));
        setAttribute (part, "num", "3");
        setAttribute (part, "name", "a\"b & <c> \xC3\xA9");
        setAttribute (part, "empty", "");
        addChild (part, newElement ("samples"));
        addTextElement (part, "gain", "0.5");
        addTextElement (root, "note", "x < y & \xC3\xA9\r\n");
        return root;
    }

    const char* const nestedTreeText =
        "<?xml version=\"1.0\"?>\n"
        "<zentraphine>\n"
        "  <parts>\n"
        "    <part num=\"3\" name=\"a&quot;b &amp; &lt;c&gt; &#xE9;\" empty=\"\">\n"
        "      <samples/>\n"
        "      <gain>0.5</gain>\n"
        "    </part>\n"
        "  </parts>\n"
        "  <note>x &lt; y &amp; &#xE9;&#xD;\n</note>\n"
        "</zentraphine>\n";
}

TEST (XmlHelpers, WritesDeclarationThenIndentedAsciiTree)
{
    EXPECT_EQ (xmlToText (newElement ("wave")), "<?xml version=\"1.0\"?>\n<wave/>\n");
    EXPECT_EQ (xmlToText (makeNestedTree()), nestedTreeText);
}

TEST (XmlHelpers, ParsedTreeGivesBackNamesTextsAndAttributes)
{
    auto document = parse (xmlToText (makeNestedTree()));
    ASSERT_TRUE (document);

    const auto* root = document.getRootElement();
    ASSERT_TRUE (isElementNamed (root, "zentraphine"));
    EXPECT_FALSE (isElement (firstChild (root)));   // whitespace text between elements is kept

    const auto* parts = firstElementChild (root);
    const auto* part = firstElementChild (parts);
    ASSERT_TRUE (isElementNamed (part, "part"));
    EXPECT_FALSE (isElementNamed (part, "Part"));
    EXPECT_EQ (attributeValue (part, "num"), "3");
    EXPECT_EQ (attributeValue (part, "name"), "a\"b & <c> \xC3\xA9");
    EXPECT_TRUE (hasAttribute (part, "empty"));
    EXPECT_EQ (attributeValue (part, "empty"), "");
    EXPECT_FALSE (hasAttribute (part, "missing"));
    EXPECT_EQ (attributeValue (part, "missing"), "");

    const auto* samples = firstElementChild (part);
    EXPECT_EQ (nodeName (samples), "samples");
    EXPECT_EQ (elementText (samples), "");
    const auto* gain = nextElementSibling (samples);
    EXPECT_EQ (elementText (gain), "0.5");
    EXPECT_EQ (nextElementSibling (gain), nullptr);

    const auto* note = nextElementSibling (parts);
    EXPECT_EQ (elementText (note), "x < y & \xC3\xA9\r\n");

    auto moved = std::move (document);
    EXPECT_FALSE (document);
    EXPECT_EQ (moved.getRootElement(), root);
}

TEST (XmlHelpers, RefusesBytesThatAreNotOneWellFormedDocument)
{
    const std::string cases[] = {
        "", "not xml", "<a>", "<a></b>", "<a/><b/>", "<a>&undefined;</a>", "<a x='1' x='2'/>",
        std::string ("<a>\0</a>", 8),
        std::string ("<a/>\0junk", 9), std::string ("<a/>\0\0<b/>", 10),   // a NUL would hide what follows it
    };
    for (const auto& text : cases)
        EXPECT_FALSE (parse (text)) << text;

    EXPECT_FALSE (parseXmlText (nullptr, 0));
    const std::string good = "<a/>";
    EXPECT_FALSE (parseXmlText (good.data(), 0));
    EXPECT_TRUE (parseXmlText (good.data(), good.size()));

    // NULs that only end the input are padding: the document before them reads.
    const std::string padded ("<a/>\0\0", 6);
    EXPECT_TRUE (parse (padded));
    EXPECT_TRUE (parseXmlTextInPieces (padded.data(), padded.size()));
    EXPECT_FALSE (parse (std::string ("\0\0", 2)));
}

TEST (XmlHelpers, RefusesEveryDocumentWithADoctype)
{
    const std::string billionLaughs =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE lolz [\n"
        " <!ENTITY lol \"lol\">\n"
        " <!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
        " <!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">\n"
        " <!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">\n"
        " <!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">\n"
        " <!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">\n"
        " <!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">\n"
        " <!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">\n"
        " <!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">\n"
        " <!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">\n"
        "]>\n"
        "<lolz>&lol9;</lolz>\n";

    const std::string cases[] = {
        billionLaughs,
        inUtf16 (billionLaughs, false, true),
        inUtf16 (billionLaughs, true, false),
        inUtf32 (billionLaughs),
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + billionLaughs.substr (22),
        "<!DOCTYPE a SYSTEM \"file:///etc/hostname\"><a/>",
        "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><a>&x;</a>",
        "<!DOCTYPE a><a/>",
    };
    for (const auto& text : cases)
        EXPECT_FALSE (parse (text)) << text;
}

TEST (XmlHelpers, ADocumentThatIsRefusedSaysWhy)
{
    struct Case
    {
        std::string text;
        const char* why;
    };
    const Case cases[] = {
        { "", "it is empty" },
        { "not xml", "line 1: Start tag expected" },
        { "<a>\n<b>\n</a>", "line 3: " },
        { "<!DOCTYPE a><a/>", "a DOCTYPE is refused" },
        { "<a/>\n<!DOCTYPE a>", "a DOCTYPE is refused" },
        { inUtf16 ("<a/>", false, true), "not UTF-8" },
        { std::string ("<a/>\0<b/>", 9), "a NUL byte is followed by more text" },
    };
    for (const auto& c : cases)
    {
        const auto document = parse (c.text);
        EXPECT_FALSE (document) << c.text;
        EXPECT_NE (document.getProblem().find (c.why), std::string::npos) << c.text << ": " << document.getProblem();
    }

    std::string attributes = "<a";
    for (int i = 0; i < 40; ++i)
        attributes += " x" + std::to_string (i) + "='1'";
    const auto crowded = parse (attributes + "/>");
    EXPECT_FALSE (crowded);
    EXPECT_NE (crowded.getProblem().find ("more than 32 attributes"), std::string::npos) << crowded.getProblem();
    EXPECT_TRUE (parse ("<a/>").getProblem().empty());
}

// A number that does not parse names the innermost element around it and its
// line, as the readers' loops pass the error on.
TEST (XmlHelpers, ParseErrorsNameTheInnermostElementAndItsLine)
{
    const std::string text = "<zone>\n  <envelope>\n    <attack>0.5</attack>\n\n    <release>slow</release>\n  </envelope>\n</zone>\n";
    const auto document = parse (text);
    ASSERT_TRUE (document);

    std::function<void (const xmlNode*)> read = [&] (const xmlNode* element)
    {
        forEachChildElement (element, [&] (const xmlNode* child, std::string_view name)
        {
            if (name == "envelope")
                read (child);
            else
                parseFloat (elementText (child));
        });
    };
    try
    {
        read (document.getRootElement());
        FAIL() << "no ParseError";
    }
    catch (const ParseError& error)
    {
        EXPECT_EQ (error.getElementName(), "release");
        EXPECT_EQ (error.getLine(), 5);
        EXPECT_EQ (error.getProblem(), "\"slow\" is not a number");
        EXPECT_STREQ (error.what(), "<release> on line 5: \"slow\" is not a number");
    }
}

TEST (XmlHelpers, TextNodeOverTenMillionCharactersReadsBackWhole)
{
    // The markup characters make the parser deliver the text in many pieces,
    // which is where its text-node limit applies.
    std::string longText;
    while (longText.size() < 10'000'001)
        longText += "QQQQQQQQQ&";
    longText.resize (10'000'001);
    auto* root = newElement ("wave");
    addTextElement (root, "data", longText);

    const auto document = parse (xmlToText (root));
    ASSERT_TRUE (document);
    EXPECT_EQ (elementText (firstElementChild (document.getRootElement())), longText);
}

TEST (XmlHelpers, PrintsNothingWhenDocumentsFail)
{
    testing::internal::CaptureStderr();
    parse ("<a><b></a>");
    parse ("<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><a/>");
    parse ("<a>\xFF\xFE</a>");
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "");
}

TEST (XmlHelpers, TextsXmlCannotHoldAreWrittenSoTheDocumentStillReadsBack)
{
    const std::string replacement = "\xEF\xBF\xBD";
    const struct { std::string written; std::string read; } cases[] = {
        { "ctl \x01 char", "ctl " + replacement + " char" },
        { std::string ("nul \0 byte", 10), "nul " + replacement + " byte" },
        { "latin \xE9t\xE9", "latin " + replacement + "t" + replacement },
        { "cut \xC3", "cut " + replacement },
        { "surrogate \xED\xA0\x80", "surrogate " + replacement + replacement + replacement },
        { "overlong \xC0\xAF", "overlong " + replacement + replacement },
        { "fine \xC3\xA9 \xF0\x9F\x8E\xB9 \t", "fine \xC3\xA9 \xF0\x9F\x8E\xB9 \t" },
    };

    for (const auto& c : cases)
    {
        auto* root = newElement ("sample");
        setAttribute (root, "name", c.written);
        addTextElement (root, "text", c.written);

        const auto document = parse (xmlToText (root));
        ASSERT_TRUE (document) << c.written;
        EXPECT_EQ (attributeValue (document.getRootElement(), "name"), c.read);
        EXPECT_EQ (elementText (firstElementChild (document.getRootElement())), c.read);
    }
}

TEST (XmlHelpers, ReadsUtf8OnlyWhateverTheDocumentDeclares)
{
    const std::string plain = "<?xml version=\"1.0\"?>\n<a b=\"1\">x</a>\n";
    const struct { std::string text; bool reads; } cases[] = {
        { plain, true },
        { "\xEF\xBB\xBF" + plain, true },
        { "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>x</a>", true },
        { "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>x</a>", true },     // read as the UTF-8 it is
        { inUtf16 (plain, false, true), false },
        { inUtf16 (plain, true, true), false },
        { inUtf16 (plain, false, false), false },
        { inUtf32 (plain), false },
        { "\x4C\x6F\xA7\x94\x93\x40", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (static_cast<bool> (parse (c.text)), c.reads) << c.text;
}

TEST (XmlHelpers, RefusesElementsWithMoreAttributesThanTheFormatCouldUse)
{
    const auto withAttributes = [] (std::size_t count, const std::string& before)
    {
        std::string text = before + "<a";
        for (std::size_t i = 0; i < count; ++i)
            text += " a" + std::to_string (i) + "=\"v=>'\"";
        return text + "/>";
    };

    EXPECT_TRUE (parse (withAttributes (32, "")));
    EXPECT_FALSE (parse (withAttributes (33, "")));
    EXPECT_FALSE (parse (withAttributes (200'000, "")));
    // Markup in comments, CDATA and processing instructions is not a tag.
    const std::string manyEquals (100, '=');
    EXPECT_TRUE (parse ("<?pi " + manyEquals + "?><a><!-- <b " + manyEquals + " --><![CDATA[<b " + manyEquals + "]]>" + manyEquals + "</a>"));
}

TEST (XmlHelpers, ReadingInPiecesGivesTheSameTree)
{
    // The road documents of more than 2 GiB take, over a document of every kind of node.
    const auto text = xmlToText (makeNestedTree()) + "<!-- trailing -->\n";
    const auto whole = parse (text);
    const auto pieces = parseXmlTextInPieces (text.data(), text.size());
    ASSERT_TRUE (whole);
    ASSERT_TRUE (pieces);
    // Written again, both trees give the same text.
    const auto copyOf = [] (const XmlDocument& document) { return xmlToText (xmlCopyNode (const_cast<xmlNode*> (document.getRootElement()), 1)); };
    EXPECT_EQ (copyOf (pieces), copyOf (whole));
    EXPECT_EQ (copyOf (whole), nestedTreeText);

    EXPECT_FALSE (parseXmlTextInPieces (text.data(), text.size() - 3));
    const auto doctype = "<!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>"s;
    EXPECT_FALSE (parseXmlTextInPieces (doctype.data(), doctype.size()));
}

TEST (XmlHelpers, ElementsReadEarlyAreReadInOrderThenEmptied)
{
    const std::string text = "<r><list><item n=\"1\"><v>one</v></item><!-- c --><item n=\"2\"/><other><item n=\"x\"><v>kept</v></item></other>"
                             "<item n=\"3\">three</item></list><item n=\"y\"><v>root level</v></item></r>";
    std::vector<std::string> read;
    const EarlyElements early { { "r", "list", "item" }, [&read] (const xmlNode* item)
    {
        read.push_back (attributeValue (item, "n") + ":" + elementText (firstChild (item) != nullptr && isElement (firstChild (item)) ? firstChild (item) : item));
    } };
    const auto document = parseXmlTextInPieces (text.data(), text.size(), WaveText::kept, &early);
    ASSERT_TRUE (document);
    EXPECT_EQ (read, (std::vector<std::string> { "1:one", "2:", "3:three" }));

    // The items read stand in their places, empty and numbered; the others are whole.
    std::vector<std::string> left;
    forEachChildElement (firstChild (document.getRootElement()), [&left] (const xmlNode* child, std::string_view name)
    {
        left.push_back (std::string (name) + " " + std::to_string (earlyReadNumber (child)) + " " + (firstChild (child) == nullptr ? "empty" : "whole")
                        + (hasAttribute (child, "n") ? " n" : ""));
    });
    EXPECT_EQ (left, (std::vector<std::string> { "item 1 empty", "item 2 empty", "other 0 whole", "item 3 empty" }));
    const auto* rootItem = nextSibling (firstChild (document.getRootElement()));
    EXPECT_EQ (earlyReadNumber (rootItem), 0u);
    EXPECT_EQ (attributeValue (rootItem, "n"), "y");

    // What the reader throws stops the parse and comes out of it; a document
    // that breaks after elements were read is refused all the same.
    std::size_t calls = 0;
    const EarlyElements failing { { "r", "list", "item" }, [&calls] (const xmlNode*)
    {
        if (++calls == 2)
            throw ParseError ("no");
    } };
    EXPECT_THROW (parseXmlTextInPieces (text.data(), text.size(), WaveText::kept, &failing), ParseError);
    EXPECT_EQ (calls, 2u);

    const auto broken = text.substr (0, text.size() - 2);
    read.clear();
    const auto refused = parseXmlTextInPieces (broken.data(), broken.size(), WaveText::kept, &early);
    EXPECT_FALSE (refused);
    EXPECT_EQ (refused.getProblem(), parseXmlText (broken.data(), broken.size()).getProblem());
    EXPECT_EQ (read.size(), 3u);
}
