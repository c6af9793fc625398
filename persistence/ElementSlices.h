#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Persistence
{

/** Where the elements at a path (their name and their ancestors', the root
    first) lie in a document's text, found without parsing it, so that each
    can be parsed on its own and the rest of the document apart.

    The walk follows only the plain form the instrument writes: tags, text,
    an XML declaration at the start. It gives up (find gives none) on anything
    else it meets outside those elements: a comment, a CDATA section, a
    processing instruction or declaration, a name with a prefix or a namespace
    declaration (either would change what the elements mean), a tag it cannot
    close, an end tag that does not match, nesting deeper than maxDepth. The
    caller then parses the whole document as usual. Finding slices proves
    nothing about the document: the parser still checks every byte, the
    slices and what remains (skeleton). An element's end is the first end tag
    of its name: an element holding another of the same name is cut short,
    and the parse of the slice refuses it.

    Inside the elements only the checks a parse needs first are made, by
    isPlainSlice, on the thread that parses the slice. */
class ElementSlices
{
public:
    struct Slice
    {
        std::size_t begin;         // its '<'
        std::size_t end;           // just past its '>'
        bool followsPrevious;      // only text lies between it and the slice before (they are siblings)
    };

    static constexpr std::size_t maxDepth = 200;

    /** The elements at the path in the text, in document order; none when the
        walk gives up or finds no such element. */
    static std::optional<ElementSlices> find (std::string_view text, const std::vector<std::string>& path);

    const std::vector<Slice>& getSlices() const noexcept { return slices; }
    /** How deep the elements sit: the path's length. */
    std::size_t getDepth() const noexcept { return depth; }

    /** The text with each slice replaced by an empty element of its name
        ("<name/>"), everything else as it was. */
    std::string skeleton (std::string_view text) const;

    /** True when the text (a run of slices and the text between them) holds
        no comment, CDATA section, processing instruction or declaration, no
        element with more than maxAttributes attributes, and nests no deeper
        than maxDepth counted from outerDepth. Such a text parses alone as it
        does in its place. */
    static bool isPlainSlice (std::string_view text, std::size_t outerDepth, std::size_t maxAttributes) noexcept;

private:
    std::vector<Slice> slices;
    std::string elementName;
    std::size_t depth = 0;
};

} // namespace Persistence
