#pragma once

#include "persistence/XmlFwd.h"

#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;

namespace Persistence
{

/** Bytes decoded from a document's text, shared with what is read from it. */
using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

/** Owns a parsed libxml2 document and frees it (with its whole tree) on destruction. */
class XmlDocument
{
public:
    XmlDocument() noexcept = default;
    explicit XmlDocument (_xmlDoc* adopted) noexcept;
    /** Also keeps the bytes the parser decoded from the waves' texts. */
    XmlDocument (_xmlDoc* adopted, std::forward_list<SharedBytes> decoded) noexcept;
    ~XmlDocument();
    XmlDocument (XmlDocument&&) noexcept;
    XmlDocument& operator= (XmlDocument&&) noexcept;
    XmlDocument (const XmlDocument&) = delete;
    XmlDocument& operator= (const XmlDocument&) = delete;

    /** An empty document that says why there is none. */
    static XmlDocument refused (std::string why);

    explicit operator bool() const noexcept { return document != nullptr; }
    /** The root element (xmlDocGetRootElement), or null. */
    const xmlNode* getRootElement() const noexcept;
    /** For an empty document from the parser: why it gave none, in words
        ("a DOCTYPE is refused", "line 3: ..."); empty otherwise. */
    const std::string& getProblem() const noexcept { return problem; }

private:
    _xmlDoc* document = nullptr;
    std::string problem;
    std::forward_list<SharedBytes> decodedTexts;   // text nodes point at these
};

/** Makes a version "1.0" document around the element tree (ownership passes in),
    dumps it indented (xmlDocDumpFormatMemory, format flag 1, no encoding) and
    frees the document with the tree. Plain ASCII, ends with a line feed. */
std::string xmlToText (xmlNode* root);

/** What the parser does with the base64 text of a `data` element directly
    inside a `wave` element (the samples of a zone, nearly all of a state). */
enum class WaveText
{
    kept,     // a text node, as any other text
    decoded   // decoded as it is parsed, piece by piece, never held as text: the
              // element's first child is an empty text node that stands for it
              // (see decodedText). A text that follows other children (a comment,
              // an element) is kept as usual.
};

/** Parses document bytes (base URL "noname.xml") of any length. Gives an
    empty document for bytes that are not a well-formed document, for an empty
    buffer, and for input the instrument never writes and that could keep the
    parser busy or make it expand entities:
    - a document that declares or carries a DTD, in whatever encoding (a
      "<!DOCTYPE" in the bytes, or the parser reaching a document type
      declaration, where it is stopped);
    - input that is not ASCII-compatible (a UTF-16 or UTF-32 byte-order mark, a
      zero byte among the first four, EBCDIC): documents are read as UTF-8,
      whatever encoding they declare;
    - an element with more than 32 attributes (libxml2 takes quadratic time
      over the attributes of one element);
    - a NUL byte followed by anything but NULs (libxml2 would stop at it and
      ignore the rest; NULs that only end the input are padding, and the
      document is what comes before them).
    Parses with XML_PARSE_NONET and XML_PARSE_HUGE so that every document the
    instrument writes, whatever the size of its waves, reads back; no external
    entity, DTD or XInclude is ever loaded. Documents longer than 2^31 - 1
    bytes are read through libxml2's input callbacks. An empty document tells
    why in getProblem. */
XmlDocument parseXmlText (const char* bytes, std::size_t length, WaveText waveText = WaveText::kept);

/** Elements read while the document is parsed, for a reader that keeps what it
    reads elsewhere: each element at `path` (its name and its ancestors', the
    root first) goes to `read` as soon as its end tag is parsed, and is then
    emptied: its attributes and everything inside it are freed, and the element
    stays in the tree as a stand-in that earlyReadNumber numbers. So the tree of
    a document of many such elements never holds more than one of them whole.
    An exception `read` throws stops the parser; parseXmlTextInPieces throws it
    again once the parser is freed. earlyReadNumber (element) gives the
    element's number already while it is read.

    With threads above one, a document of parallelFromBytes or more whose
    text the split can follow (see ElementSlices: the plain form the
    instrument writes) has its elements parsed and read on up to that many
    threads: `read` is then called from several threads at once, in no set
    order, and must keep what it reads by the element's number. Should any
    part of that fail to parse, or a read throw, the document is parsed again
    on the calling thread, reading every element anew in order, as with one
    thread: the result, refusal or exception is that road's. */
struct EarlyElements
{
    std::vector<std::string> path;
    std::function<void (const xmlNode* element)> read;
    std::size_t threads = 1;
    std::size_t parallelFromBytes = std::size_t { 4 } << 20;
};

/** parseXmlText through libxml2's input callbacks, as it reads documents
    longer than 2^31 - 1 bytes, for any length. The parser reads the bytes a
    few kB at a time and keeps no copy of them (parseXmlText hands documents up
    to 2^31 - 1 bytes to libxml2's in-memory entry, which copies them whole).
    Elements at the early path are read as they are parsed. */
XmlDocument parseXmlTextInPieces (const char* bytes, std::size_t length, WaveText waveText = WaveText::kept,
                                  const EarlyElements* early = nullptr);

/** For an element that parseXmlTextInPieces read early and emptied: its
    number, 1 for the first such element in document order; 0 for any other. */
std::size_t earlyReadNumber (const xmlNode* element) noexcept;

/** For a `data` element of a document parsed with WaveText::decoded whose
    first child is the text the parser decoded: the decoded bytes (empty when
    the text is not well-formed base64, as base64Decode gives). Null for any
    other element, whose text is then read as usual. */
SharedBytes decodedText (const xmlNode* element) noexcept;

/** Text of an element: the content of its first child node, or empty. */
std::string elementText (const xmlNode* element);

/** The same text without a copy, valid while the document lives (for the
    large base64 texts of the wave data). */
std::string_view elementTextView (const xmlNode* element) noexcept;

/** Value of the named attribute of an element (xmlNodeListGetString, in-line),
    empty when the element has no such attribute. */
std::string attributeValue (const xmlNode* element, const char* attributeName);

/** True when the element has an attribute of that name. */
bool hasAttribute (const xmlNode* element, const char* attributeName);

// Tree walking, for the readers.
bool isElement (const xmlNode* node) noexcept;
bool isElementNamed (const xmlNode* node, const char* name) noexcept;
const xmlNode* firstChild (const xmlNode* node) noexcept;
const xmlNode* nextSibling (const xmlNode* node) noexcept;
std::string_view nodeName (const xmlNode* node) noexcept;
/** The line of the document the node begins on, or 0 when unknown. */
long lineOf (const xmlNode* node) noexcept;

// Tree building, for the writers. Texts and attribute values are UTF-8; any
// byte that is not part of a well-formed UTF-8 character allowed in XML 1.0
// (a control character, a stray Latin-1 byte) is written as U+FFFD, so that
// every document written can be read back. They throw std::bad_alloc when
// libxml2 runs out of memory.
xmlNode* newElement (const char* name);
/** Appends <name>text</name> to parent and returns the new child. */
xmlNode* addTextElement (xmlNode* parent, const char* name, const std::string& text);
/** As addTextElement, for a text that is plain printable ASCII (base64): it
    skips the character check and its copy. Any other text takes the checked road. */
xmlNode* addAsciiTextElement (xmlNode* parent, const char* name, const std::string& text);
/** Appends a text child holding the text to the element. */
void addText (xmlNode* element, std::string_view text);
/** As addText, for a text that is plain printable ASCII (base64): no
    character check, no copy. Any other text takes the checked road. */
void addAsciiText (xmlNode* element, std::string_view text);
/** Appends child (ownership passes to parent) and returns it. */
xmlNode* addChild (xmlNode* parent, xmlNode* child);
void setAttribute (xmlNode* element, const char* name, const std::string& value);

/** Frees an element tree that was never handed to a document (for writers that fail half-way). */
void freeElement (xmlNode* element) noexcept;

} // namespace Persistence
