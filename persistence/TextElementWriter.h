#pragma once

#include "persistence/ElementWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace Persistence
{

class XmlOutput;

/** Writes a document as text into an XmlOutput while its records write their
    elements: no tree is built and the document is never held whole; base64
    texts are encoded in pieces straight from their bytes. The bytes are those
    xmlToText gives for the tree a TreeElementWriter builds from the same
    calls: libxml2's declaration, its indented layout (two spaces a level, an
    element with a text on one line, an empty one as "<name/>"), and its
    escaping without an output encoding (entities for the markup characters,
    hexadecimal references for everything past ASCII).

    Small pieces are gathered and handed to the output 64 KiB at a time.
    Failures (the output's std::bad_alloc) throw; what was written by then is
    an incomplete document. */
class TextElementWriter final : public ElementWriter
{
public:
    explicit TextElementWriter (XmlOutput& output);
    ~TextElementWriter() override;

    TextElementWriter (const TextElementWriter&) = delete;
    TextElementWriter& operator= (const TextElementWriter&) = delete;

    void startElement (const char* name) override;
    void addAttribute (const char* name, std::string_view value) override;
    void addText (std::string_view text) override;
    void addBase64 (const std::uint8_t* bytes, std::size_t count) override;
    void endElement() override;
    /** The most common element of a document, written without opening it:
        the same bytes as startElement, addText, endElement. */
    void addTextElement (const char* name, std::string_view text) override;

    /** After the root element has ended: hands the rest to the output. */
    void finish();

private:
    struct OpenElement
    {
        const char* name;
        std::size_t nameLength;
        bool tagOpen;       // "<name" written, its ">" not yet
        bool hasChildren;   // element children: the end tag goes on a line of its own
        bool hasText;
    };

    OpenElement& current();
    void closeStartTag();
    void put (const char* bytes, std::size_t count);
    void put (char c);
    void putName (const OpenElement& element);
    void putEscaped (std::string_view text, bool inAttribute);
    void indent (std::size_t level);
    void flush();

    XmlOutput& output;
    std::unique_ptr<char[]> pending;   // what is not handed over yet
    std::size_t used = 0;
    std::string escaped;               // a text that needs escaping, escaped
    std::vector<OpenElement> open;
    bool started = false;
    std::unique_ptr<char[]> base64Piece;   // made at the first addBase64
};

} // namespace Persistence
