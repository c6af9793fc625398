// Finding a document's zone elements without parsing it, so that they can be
// parsed apart on several threads: what the walk follows, where it gives up,
// and the checks made inside the elements before one is parsed alone.
#include "persistence/ElementSlices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Persistence::ElementSlices;

namespace
{
    const std::vector<std::string> path { "r", "list", "item" };

    /** The slices' texts, each marked "+" when it follows the one before as a sibling. */
    std::vector<std::string> slicesOf (const std::string& text)
    {
        const auto found = ElementSlices::find (text, path);
        if (! found)
            return { "none" };
        std::vector<std::string> texts;
        for (const auto& slice : found->getSlices())
        {
            std::string marked (slice.followsPrevious ? 1 : 0, '+');
            marked.append (text, slice.begin, slice.end - slice.begin);
            texts.push_back (std::move (marked));
        }
        return texts;
    }
}

TEST (ElementSlices, FindsTheElementsAtThePathOrGivesUp)
{
    const struct
    {
        const char* name;
        std::string text;
        std::vector<std::string> slices;
    } cases[] = {
        { "plain", "<r><list><item n=\"1\">a</item>\n  <item/><item>b</item></list></r>", { "<item n=\"1\">a</item>", "+<item/>", "+<item>b</item>" } },
        { "declaration and byte-order mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<r><list><item/></list></r>", { "<item/>" } },
        { "only at the path", "<r><item/><list><x><item/></x><item><item/></item></list><list><item/></list></r>",
          { "<item><item/></item>", "<item/>" } },
        { "siblings apart", "<r><list><item/><x/><item/></list></r>", { "<item/>", "<item/>" } },
        { "a quoted '>' and spaces in the end tag", "<r><list><item a=\"x>y\" b='>'>t</item  ></list></r>", { "<item a=\"x>y\" b='>'>t</item  >" } },
        { "a longer name inside", "<r><list><item><itemx>1</itemx></item></list></r>", { "<item><itemx>1</itemx></item>" } },
        // Cut at the first end tag of its name: the parse of the slice refuses it.
        { "the same name inside", "<r><list><item><item>1</item></item></list></r>", { "none" } },
        { "the same name inside, balanced after", "<r><list><item><item>1</item>x</item></list></r>", { "none" } },
        { "a comment outside", "<r><!-- c --><list><item/></list></r>", { "none" } },
        { "a processing instruction", "<r><list><?pi?><item/></list></r>", { "none" } },
        { "a declaration after the start", "<r><list><item/></list></r><?xml version=\"1.0\"?>", { "none" } },
        { "CDATA outside", "<r><list><![CDATA[x]]><item/></list></r>", { "none" } },
        { "a prefix", "<r><p:list><item/></p:list></r>", { "none" } },
        { "a namespace declared outside", "<r xmlns:p=\"urn:x\"><list><item/></list></r>", { "none" } },
        { "a default namespace", "<r><list xmlns=\"urn:x\"><item/></list></r>", { "none" } },
        { "mismatched end tag", "<r><list><item/></lost></r>", { "none" } },
        { "unclosed", "<r><list><item/></list>", { "none" } },
        { "an element left open", "<r><list><item>text</list></r>", { "none" } },
        { "a tag that never ends", "<r><list><item a=\"1\"", { "none" } },
        { "a '<' inside a tag", "<r><list <item/></list></r>", { "none" } },
        { "no element at the path", "<r><list><other/></list></r>", { "none" } },
        { "another root", "<list><item/></list>", { "none" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto found = slicesOf (c.text);
        // A slice cut short leaves the walk with end tags it cannot match.
        EXPECT_EQ (found, c.slices);
    }
}

TEST (ElementSlices, SkeletonKeepsEverythingButTheElements)
{
    const std::string text = "<?xml version=\"1.0\"?>\n<r a=\"1\"><list>\n  <item n=\"1\">a<b/></item>\n  <item/>\n</list><z>t</z></r>\n";
    const auto found = ElementSlices::find (text, path);
    ASSERT_TRUE (found);
    EXPECT_EQ (found->getDepth(), 3u);
    EXPECT_EQ (found->skeleton (text), "<?xml version=\"1.0\"?>\n<r a=\"1\"><list>\n  <item/>\n  <item/>\n</list><z>t</z></r>\n");
}

TEST (ElementSlices, PlainSliceChecks)
{
    std::string deep;
    for (std::size_t i = 0; i < ElementSlices::maxDepth - 3; ++i)
        deep += "<d>";
    for (std::size_t i = 0; i < ElementSlices::maxDepth - 3; ++i)
        deep += "</d>";
    std::string attributes = "<item";
    for (int i = 0; i < 33; ++i)
        attributes += " a" + std::to_string (i) + "=\"" + (i == 0 ? ">" : "") + "\"";
    attributes += "/>";

    const struct
    {
        const char* name;
        std::string text;
        bool plain;
    } cases[] = {
        { "tags and text", "<item n=\"a>b\"><v>1</v><w/></item> <item/>", true },
        { "a comment", "<item><!-- c --></item>", false },
        { "CDATA", "<item><![CDATA[<x>]]></item>", false },
        { "a processing instruction", "<item><?pi?></item>", false },
        { "thirty-three attributes", attributes, false },
        { "nested to the limit", "<item>" + deep + "</item>", true },
        { "nested past the limit", "<item><e>" + deep + "</e></item>", false },
        { "more end tags than start tags", "<item/></item></x></y></z>", false },
        { "a tag that never ends", "<item a=\"1", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (ElementSlices::isPlainSlice (c.text, 2, 32), c.plain);
    }
}
