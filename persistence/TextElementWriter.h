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
    an incomplete document.

    With threads above one, a container's many elements (addElements: a
    part's zones) are written on that many threads: neighbouring elements in
    batches of about a megabyte, each batch into a text of its own on
    whichever thread takes it, handed to the output in order by this one. A
    batch may be written only while fewer than two per thread wait to be
    handed over, so the texts held beside the output stay bounded (a few
    megabytes a thread); an element that alone weighs more than a batch is
    written here, straight into the output. The bytes are the same for any
    count of threads. */
class TextElementWriter final : public ElementWriter
{
public:
    explicit TextElementWriter (XmlOutput& output);
    ~TextElementWriter() override;

    /** Writes elements inside `depth` open elements of another writer whose
        start tags are closed (a batch of elements written on another thread);
        finishInside hands the rest to the output. */
    TextElementWriter (XmlOutput& output, std::size_t depth);

    /** Containers of fromElements elements or more are written on up to
        `threads` threads (one, the default: all on the caller's). */
    void setThreads (std::size_t threads, std::size_t fromElements = 64) noexcept
    {
        numThreads = threads;
        parallelFromElements = fromElements;
    }
    void addElements (const Elements& elements) override;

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
    /** For a writer made inside another's elements, once its own have ended. */
    void finishInside();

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
    /** The open element is about to get a child: its start tag closed (with the line feed), marked as holding elements. */
    void openForChild();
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
    std::size_t insideDepth = 0;           // open elements that are another writer's
    std::unique_ptr<char[]> base64Piece;   // made at the first addBase64
    std::size_t numThreads = 1;
    std::size_t parallelFromElements = 64;

    void addElementsInParallel (const Elements& elements);
};

} // namespace Persistence
