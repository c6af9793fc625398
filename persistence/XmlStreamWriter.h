#pragma once

#include "persistence/XmlFwd.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace Persistence
{

class XmlOutput;

/** Writes a document into an XmlOutput in pieces, without ever holding its
    whole tree or its whole text: the outer elements come as a tree in which
    empty placeholder elements stand for the large parts, and each placeholder
    is written, when the serializer reaches it, by a filler that builds and
    writes one small tree (or streams raw text such as base64) in its place.

    Every byte of markup is libxml2's own (xmlSave with XML_SAVE_FORMAT and no
    encoding, as xmlToText): a tree written here in pieces gives exactly the
    text xmlToText gives for the whole tree. A placeholder is found in the
    serializer's output as the empty-element tag "<name/>": text and attribute
    values are escaped (no "<" in them), so only an element without children
    of that name writes it.

    Failures throw: std::bad_alloc when memory runs out (libxml2's or the
    output's), std::runtime_error when the serializer fails otherwise. What
    was written to the output by then is incomplete. */
class XmlStreamWriter
{
public:
    /** Writes what stands in place of the index-th placeholder (counted from
        0 in document order within one write call), through this writer. */
    using Filler = std::function<void (std::size_t index)>;

    explicit XmlStreamWriter (XmlOutput& output);
    ~XmlStreamWriter();

    XmlStreamWriter (const XmlStreamWriter&) = delete;
    XmlStreamWriter& operator= (const XmlStreamWriter&) = delete;

    /** The declaration and the tree (ownership passes in; it is freed), as
        xmlToText writes them, each empty element named placeholderName (none
        when null) written by fill instead. */
    void writeDocument (xmlNode* root, const char* placeholderName, const Filler& fill);

    /** The tree (ownership passes in; it is freed) as it appears `depth`
        elements deep in a document written by writeDocument: from the "<" of
        its start tag to the ">" of its end tag (the indentation before it and
        the line feed after it are the enclosing document's). Placeholders as
        writeDocument. */
    void writeElement (xmlNode* element, std::size_t depth, const char* placeholderName, const Filler& fill);

    /** Bytes that go out as they are: markup the caller made. */
    void writeMarkup (std::string_view markup);

    /** The base64 text of the bytes (as base64Encode), encoded in pieces. */
    void writeBase64 (const std::uint8_t* bytes, std::size_t count);

private:
    XmlOutput& output;
    std::unique_ptr<char[]> base64Piece;   // made at the first writeBase64
};

} // namespace Persistence
