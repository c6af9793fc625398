#include "persistence/XmlDocument.h"

#include "persistence/Base64Decoder.h"
#include "persistence/ElementSlices.h"
#include "persistence/SilentErrors.h"
#include "persistence/XmlCharacters.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <thread>
#include <new>
#include <utility>

namespace Persistence
{

namespace
{
    const xmlChar* asXmlText (const char* text) noexcept
    {
        return reinterpret_cast<const xmlChar*> (text);
    }

    const char* asChars (const xmlChar* text) noexcept
    {
        return reinterpret_cast<const char*> (text);
    }

    // libxml2's global set-up is not safe to race; doing it once from here
    // (C++ guards the static) lets any thread build or parse documents.
    void initialiseLibraryOnce()
    {
        static const bool initialised = []
        {
            xmlInitParser();
            return true;
        }();
        (void) initialised;
    }

    // The instrument never writes a DTD. Refusing any document that has one
    // keeps entity expansion (and its amplification) out of the parser, which
    // matters because XML_PARSE_HUGE lifts libxml2's own guards against it.
    bool carriesDoctype (std::string_view bytes) noexcept
    {
        return bytes.find ("<!DOCTYPE") != std::string_view::npos;
    }

    /** Documents are read as UTF-8 only. An encoding that does not keep ASCII
        as ASCII (UTF-16, UTF-32, EBCDIC) would hide markup from the checks
        below; libxml2 recognises those by a byte-order mark or a zero byte in
        the first four, or by the EBCDIC form of "<?xm". */
    bool startsLikeAnotherEncoding (std::string_view bytes) noexcept
    {
        const auto head = bytes.substr (0, 4);
        if (head.find ('\0') != std::string_view::npos)
            return true;
        return head.starts_with ("\xFE\xFF") || head.starts_with ("\xFF\xFE") || head == "\x4C\x6F\xA7\x94";
    }

    /** No element of the format has more than two attributes; libxml2 checks
        each attribute of an element against all before it, so one element
        with 200,000 of them would keep the parser busy for minutes. */
    constexpr std::size_t maximumAttributesPerElement = 32;

    /** The position just past the first `terminator` at or after `from`, or npos. */
    std::size_t skipPast (std::string_view bytes, std::size_t from, std::string_view terminator) noexcept
    {
        const auto found = bytes.find (terminator, from);
        return found == std::string_view::npos ? found : found + terminator.size();
    }

    /** Walks the tags (skipping comments, CDATA sections and processing
        instructions) and counts the attributes of each start tag by its "="
        signs outside quotes. Linear in the length; a document it cannot follow
        is left to the parser, which refuses it. */
    bool hasElementWithTooManyAttributes (std::string_view bytes) noexcept
    {
        std::size_t position = 0;
        while ((position = bytes.find ('<', position)) != std::string_view::npos)
        {
            const auto rest = bytes.substr (position);
            if (rest.starts_with ("<!--"))
                position = skipPast (bytes, position + 4, "-->");
            else if (rest.starts_with ("<![CDATA["))
                position = skipPast (bytes, position + 9, "]]>");
            else if (rest.starts_with ("<?"))
                position = skipPast (bytes, position + 2, "?>");
            else
            {
                std::size_t attributes = 0;
                char quote = 0;
                for (++position; position < bytes.size(); ++position)
                {
                    const char c = bytes[position];
                    if (quote != 0)
                    {
                        if (c == quote)
                            quote = 0;
                    }
                    else if (c == '"' || c == '\'')
                        quote = c;
                    else if (c == '=' && ++attributes > maximumAttributesPerElement)
                        return true;
                    else if (c == '>' || c == '<')
                        break;
                }
            }
            if (position == std::string_view::npos)
                return false;
        }
        return false;
    }

    /** What the parser's hooks share: whether it met a document type
        declaration (in any encoding, however it got past the checks on the
        bytes), and the wave text being decoded. */
    struct ParseGuard
    {
        bool sawDoctype = false;
        bool decodeWaves = false;
        bool outOfMemory = false;
        const EarlyElements* early = nullptr;
        std::size_t earlyRead = 0;
        std::size_t numberBase = 0;           // the number before the first element read early
        std::exception_ptr earlyFailure;   // what early->read threw: the parse stopped there
        std::size_t length = 0;
        xmlNode* streamedElement = nullptr;   // the `data` element being decoded
        xmlNode* streamedText = nullptr;      // its first child, standing for the text
        Base64Decoder decoder;
        std::forward_list<SharedBytes> decoded;
    };

    ParseGuard& guardOf (void* context) noexcept
    {
        return *static_cast<ParseGuard*> (static_cast<xmlParserCtxtPtr> (context)->_private);
    }

    void stopAtDoctype (void* context, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        guardOf (context).sawDoctype = true;
        xmlStopParser (static_cast<xmlParserCtxtPtr> (context));
    }

    bool isNamed (const xmlNode* node, const char* name) noexcept
    {
        return node != nullptr && node->type == XML_ELEMENT_NODE && node->name != nullptr
            && std::strcmp (asChars (node->name), name) == 0;
    }

    /** The number an element of the wave read so far holds, when it is plain digits. */
    std::uint64_t plainNumberOf (const xmlNode* wave, const char* name) noexcept
    {
        for (auto* child = wave->children; child != nullptr; child = child->next)
            if (isNamed (child, name) && child->children != nullptr && child->children->content != nullptr)
            {
                const auto* text = asChars (child->children->content);
                const auto* end = text + std::strlen (text);
                std::uint64_t value = 0;
                const auto parsed = std::from_chars (text, end, value);
                return parsed.ec == std::errc() && parsed.ptr == end ? std::min<std::uint64_t> (value, 0xFFFFFFFF) : 0;
            }
        return 0;
    }

    /** Room for the samples the wave's header (written before its data)
        promises, never more than the rest of the document could hold: only a
        hint, so that the buffer is not grown and copied. */
    std::size_t expectedDataBytes (xmlParserCtxtPtr parser, const xmlNode* wave) noexcept
    {
        const auto promised = plainNumberOf (wave, "nsamples") * plainNumberOf (wave, "nchannels")
                            * (plainNumberOf (wave, "nbits") / 8);
        const auto* input = parser->input;
        const auto read = static_cast<std::size_t> (input->consumed) + static_cast<std::size_t> (input->cur - input->base);
        const auto& guard = guardOf (parser);
        const auto rest = guard.length > read ? guard.length - read : 0;
        return static_cast<std::size_t> (std::min<std::uint64_t> (promised, rest / 4 * 3 + 3));
    }

    /** The empty text node that stands for a decoded text, with the line
        libxml2 gives its own text nodes (elements past line 65535 take theirs
        from their first child). */
    xmlNode* newStandInText (xmlParserCtxtPtr parser)
    {
        auto* text = xmlNewDocTextLen (parser->myDoc, asXmlText (""), 0);
        if (text == nullptr)
            return nullptr;
        if (parser->linenumbers && parser->input != nullptr)
        {
            const auto line = parser->input->line;
            if (line < USHRT_MAX)
                text->line = static_cast<unsigned short> (line);
            else
            {
                text->line = USHRT_MAX;
                if ((parser->options & XML_PARSE_BIG_LINES) != 0)
                    text->psvi = reinterpret_cast<void*> (static_cast<std::ptrdiff_t> (line));
            }
        }
        return text;
    }

    void stopForMemory (xmlParserCtxtPtr parser, ParseGuard& guard)
    {
        guard.outOfMemory = true;
        xmlStopParser (parser);
    }

    /** Characters (and whitespace, which libxml2 hands to the same hook): the
        text of a wave's `data` element, from its first piece, goes to the
        decoder; everything else is libxml2's. Consecutive pieces are what
        libxml2 merges into one text node, so the decoder sees exactly the text
        that node would hold. */
    void takeCharacters (void* context, const xmlChar* characters, int length)
    {
        auto* parser = static_cast<xmlParserCtxtPtr> (context);
        auto& guard = guardOf (context);
        auto* node = parser->node;
        if (guard.decodeWaves && node != nullptr)
        {
            try
            {
                if (node == guard.streamedElement && node->last == guard.streamedText)
                {
                    guard.decoder.append (asChars (characters), static_cast<std::size_t> (length));
                    return;
                }
                if (guard.streamedElement == nullptr && node->children == nullptr && isNamed (node, "data")
                    && isNamed (node->parent, "wave"))
                {
                    auto* text = newStandInText (parser);
                    if (text == nullptr)
                        return stopForMemory (parser, guard);
                    xmlAddChild (node, text);
                    guard.streamedElement = node;
                    guard.streamedText = text;
                    guard.decoder.reserve (expectedDataBytes (parser, node->parent));
                    guard.decoder.append (asChars (characters), static_cast<std::size_t> (length));
                    return;
                }
            }
            catch (const std::bad_alloc&)
            {
                return stopForMemory (parser, guard);
            }
        }
        xmlSAX2Characters (context, characters, length);
    }

    /** True when the element sits at the path, counted from the root. */
    bool isAtPath (const xmlNode* element, const std::vector<std::string>& path) noexcept
    {
        for (auto name = path.rbegin(); name != path.rend(); ++name, element = element->parent)
            if (element == nullptr || ! isNamed (element, name->c_str()))
                return false;
        return element != nullptr && element->type == XML_DOCUMENT_NODE;
    }

    /** An element at the early path has been parsed whole: it is read, and its
        attributes and children are freed. What the reader throws stops the
        parser and is thrown again once the parser is done. */
    void readEarly (xmlParserCtxtPtr parser, ParseGuard& guard, xmlNode* element)
    {
        // Numbered first: a reader on several threads learns the element's place from it.
        element->_private = reinterpret_cast<void*> (guard.numberBase + ++guard.earlyRead);
        try
        {
            guard.early->read (element);
        }
        catch (...)
        {
            guard.earlyFailure = std::current_exception();
            xmlStopParser (parser);
            return;
        }
        xmlFreeNodeList (element->children);
        element->children = nullptr;
        element->last = nullptr;
        xmlFreePropList (element->properties);
        element->properties = nullptr;
    }

    void endElement (void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri)
    {
        auto* parser = static_cast<xmlParserCtxtPtr> (context);
        auto& guard = guardOf (context);
        if (guard.early != nullptr && parser->node != nullptr && isAtPath (parser->node, guard.early->path))
            readEarly (parser, guard, parser->node);
        if (guard.streamedElement != nullptr && parser->node == guard.streamedElement)
        {
            try
            {
                auto bytes = guard.decoder.finish();
                // A header that promised more than the data gave leaves room unused.
                if (bytes.capacity() - bytes.size() > bytes.size() / 16 + 65536)
                    bytes.shrink_to_fit();
                guard.decoded.push_front (std::make_shared<const std::vector<std::uint8_t>> (std::move (bytes)));
                guard.streamedText->_private = &guard.decoded.front();
            }
            catch (const std::bad_alloc&)
            {
                stopForMemory (parser, guard);
            }
            guard.streamedElement = nullptr;
            guard.streamedText = nullptr;
        }
        xmlSAX2EndElementNs (context, localName, prefix, uri);
    }

    /** Bytes handed to libxml2 in pieces, for documents longer than its
        in-memory entry can take (it counts the length in int), and for a
        part of a document read apart (between a start tag and an end tag of
        its own): up to three runs of bytes, read one after the other. */
    struct MemoryInput
    {
        std::array<std::string_view, 3> runs;
        std::size_t run = 0;
    };

    int readMemoryInput (void* context, char* buffer, int length)
    {
        auto& input = *static_cast<MemoryInput*> (context);
        std::size_t count = 0;
        auto room = static_cast<std::size_t> (std::max (length, 0));
        while (room > 0 && input.run < input.runs.size())
        {
            auto& run = input.runs[input.run];
            const auto taken = std::min (room, run.size());
            if (taken > 0)
                std::memcpy (buffer + count, run.data(), taken);
            run.remove_prefix (taken);
            count += taken;
            room -= taken;
            if (run.empty())
                ++input.run;
        }
        return static_cast<int> (count);
    }

    int closeMemoryInput (void*) { return 0; }

    /** Neighbouring elements read on one thread: elements first … first +
        count - 1, whose text runs from begin to end. */
    struct Batch
    {
        std::size_t first, count, begin, end;
    };

    xmlNode* checked (xmlNode* node)
    {
        if (node == nullptr)
            throw std::bad_alloc();
        return node;
    }
}

XmlDocument::XmlDocument (_xmlDoc* adopted) noexcept : document (adopted) {}

XmlDocument::XmlDocument (_xmlDoc* adopted, std::forward_list<SharedBytes> decoded) noexcept
    : document (adopted), decodedTexts (std::move (decoded))
{
}

XmlDocument::~XmlDocument()
{
    if (document != nullptr)
        xmlFreeDoc (document);
}

XmlDocument::XmlDocument (XmlDocument&& other) noexcept
    : document (std::exchange (other.document, nullptr)), problem (std::move (other.problem)),
      decodedTexts (std::move (other.decodedTexts))
{
}

XmlDocument XmlDocument::refused (std::string why)
{
    XmlDocument empty;
    empty.problem = std::move (why);
    return empty;
}

XmlDocument& XmlDocument::operator= (XmlDocument&& other) noexcept
{
    if (this != &other)
    {
        if (document != nullptr)
            xmlFreeDoc (document);
        document = std::exchange (other.document, nullptr);
        problem = std::move (other.problem);
        decodedTexts = std::move (other.decodedTexts);
    }
    return *this;
}

const xmlNode* XmlDocument::getRootElement() const noexcept
{
    return document != nullptr ? xmlDocGetRootElement (document) : nullptr;
}

namespace
{
    /** Room for the dumped text of a tree: its texts, names and attributes, the
        markup around them and the indentation. Only a reservation: the text
        grows past it if escaping makes it longer. */
    std::size_t estimatedTextSize (const xmlNode* node, std::size_t depth) noexcept
    {
        constexpr std::size_t markupBytes = 8;
        std::size_t size = 0;
        for (; node != nullptr; node = node->next)
        {
            if (node->content != nullptr)
                size += std::strlen (asChars (node->content));
            if (node->name != nullptr)
                size += 2 * std::strlen (asChars (node->name)) + markupBytes + 2 * depth;
            if (node->type == XML_ELEMENT_NODE)
            {
                for (auto* attribute = node->properties; attribute != nullptr; attribute = attribute->next)
                    size += std::strlen (asChars (attribute->name)) + markupBytes
                          + estimatedTextSize (attribute->children, 0);
                size += estimatedTextSize (node->children, depth + 1);
            }
        }
        return size;
    }

    struct TextSink
    {
        std::string text;
        bool failed = false;
    };

    int appendToSink (void* context, const char* buffer, int length)
    {
        auto& sink = *static_cast<TextSink*> (context);
        try
        {
            sink.text.append (buffer, static_cast<std::size_t> (length));
            return length;
        }
        catch (const std::bad_alloc&)
        {
            sink.failed = true;
            return -1;
        }
    }

    int closeSink (void*) { return 0; }
}

std::string xmlToText (xmlNode* root)
{
    initialiseLibraryOnce();

    auto* document = xmlNewDoc (asXmlText ("1.0"));
    if (document == nullptr)
    {
        freeElement (root);
        throw std::bad_alloc();
    }

    if (root != nullptr)
        xmlDocSetRootElement (document, root);

    // The serializer writes straight into the result, which is reserved for
    // the whole text up front: the usual dump into a growing buffer and its
    // copies would hold the text (mostly base64 wave data) three times over.
    // The output is the one of xmlDocDumpFormatMemory with the format flag set
    // and no encoding.
    TextSink sink;
    bool saved = false;
    try
    {
        sink.text.reserve (estimatedTextSize (root, 0) + 64);
        const SilentErrors silence;
        if (auto* save = xmlSaveToIO (appendToSink, closeSink, &sink, nullptr, XML_SAVE_FORMAT))
        {
            saved = xmlSaveDoc (save, document) >= 0;
            saved = xmlSaveClose (save) >= 0 && saved;
        }
    }
    catch (...)
    {
        xmlFreeDoc (document);
        throw;
    }
    xmlFreeDoc (document);

    if (! saved || sink.failed)
        throw std::bad_alloc();
    return std::move (sink.text);
}

namespace
{
    /** libxml2's last error for the parser, as "line N: message". */
    std::string describeParseFailure (xmlParserCtxtPtr parser)
    {
        const auto* error = xmlCtxtGetLastError (parser);
        if (error == nullptr || error->message == nullptr)
            return "it is not well-formed XML";
        std::string message (error->message);
        while (! message.empty() && (message.back() == '\n' || message.back() == ' '))
            message.pop_back();
        return "it is not well-formed XML (" + (error->line > 0 ? "line " + std::to_string (error->line) + ": " : std::string())
               + message + ")";
    }

    constexpr const char* doctypeRefused = "a DOCTYPE is refused (the instrument's documents carry none)";

    /** A NUL is no character of a document. libxml2 stops reading at the first
        one, so text after it would be ignored rather than refused: the length
        of the document is what comes before a run of NULs that ends the input
        (padding, as a C string's terminator), and none when anything follows
        a NUL. */
    std::optional<std::size_t> lengthBeforeNulPadding (const char* bytes, std::size_t length) noexcept
    {
        const auto* nul = static_cast<const char*> (std::memchr (bytes, 0, length));
        if (nul == nullptr)
            return length;
        const auto before = static_cast<std::size_t> (nul - bytes);
        for (auto i = before; i < length; ++i)
            if (bytes[i] != 0)
                return std::nullopt;
        return before;
    }

    /** Parses bytes the checks have passed: in memory (pieces null) or
        through the input callbacks. Elements at the early path are numbered
        from numberBase + 1; elementsRead, when given, gets how many. */
    XmlDocument parseChecked (const char* bytes, std::size_t length, MemoryInput* pieces, WaveText waveText,
                              const EarlyElements* early, std::size_t numberBase, std::size_t* elementsRead)
    {
        initialiseLibraryOnce();
        const SilentErrors silence;

        auto* parser = xmlNewParserCtxt();
        if (parser == nullptr)
            return XmlDocument::refused ("there is not enough memory to parse it");

        ParseGuard guard;
        guard.decodeWaves = waveText == WaveText::decoded;
        guard.early = early != nullptr && ! early->path.empty() && early->read ? early : nullptr;
        guard.length = length;
        guard.numberBase = numberBase;
        parser->_private = &guard;
        parser->sax->internalSubset = stopAtDoctype;
        parser->sax->externalSubset = stopAtDoctype;
        if (guard.decodeWaves)
        {
            // Both hooks the same, as libxml2 sets them, so that it treats
            // whitespace exactly as before.
            parser->sax->characters = takeCharacters;
            parser->sax->ignorableWhitespace = takeCharacters;
        }
        if (guard.decodeWaves || guard.early != nullptr)
            parser->sax->endElementNs = endElement;

        // HUGE lifts the 10,000,000-character limit on one text node: a zone's
        // base64 wave is one text node, and every document written must read back.
        // No NOENT, DTDLOAD or XINCLUDE: entities are never substituted nor
        // fetched. BIG_LINES keeps line numbers past 65535 for the readers'
        // messages. IGNORE_ENC and no encoding given: the input is read as
        // UTF-8 whatever it declares, with no converter. Naming "UTF-8" would
        // put libxml2's UTF-8 to UTF-8 converter in the way, which copies the
        // whole input and, past 1 GiB, converts it 64 KiB at a time, moving
        // the rest of the input down after each: a 1.4 GB state took hours.
        // COMPACT, for the readers that read elements early: short texts (most
        // of a zone's numbers) live inside their text node, a memory block
        // fewer each; such a tree is only read and freed, never changed.
        const int options = XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_IGNORE_ENC | XML_PARSE_BIG_LINES
                          | (guard.early != nullptr ? XML_PARSE_COMPACT : 0);
        constexpr const char* baseUrl = "noname.xml";
        xmlDocPtr document = nullptr;
        if (pieces != nullptr)
            document = xmlCtxtReadIO (parser, readMemoryInput, closeMemoryInput, pieces, baseUrl, nullptr, options);
        else
            document = xmlCtxtReadMemory (parser, bytes, static_cast<int> (length), baseUrl, nullptr, options);
        if ((guard.outOfMemory || guard.earlyFailure) && document != nullptr)
        {
            xmlFreeDoc (document);
            document = nullptr;
        }
        const auto failure = guard.outOfMemory ? std::string ("there is not enough memory to parse it")
                           : document == nullptr && ! guard.sawDoctype ? describeParseFailure (parser) : std::string();
        xmlFreeParserCtxt (parser);
        if (guard.earlyFailure)
            std::rethrow_exception (guard.earlyFailure);
        if (elementsRead != nullptr)
            *elementsRead = guard.earlyRead;

        XmlDocument result (document, std::move (guard.decoded));
        if (guard.sawDoctype)
            return XmlDocument::refused (doctypeRefused);
        if (! result)
            return XmlDocument::refused (failure);
        return result;
    }

    XmlDocument parseGuarded (const char* bytes, std::size_t fullLength, bool inPieces, WaveText waveText,
                              const EarlyElements* early)
    {
        if (startsLikeAnotherEncoding (std::string_view (bytes, fullLength)))
            return XmlDocument::refused ("it is not UTF-8 text (it starts as UTF-16, UTF-32 or EBCDIC do); documents are read as UTF-8");
        const auto documentLength = lengthBeforeNulPadding (bytes, fullLength);
        if (! documentLength)
            return XmlDocument::refused ("a NUL byte is followed by more text (a NUL is no character of a document)");
        if (*documentLength == 0)
            return XmlDocument::refused ("it holds no text before its NUL bytes");
        const auto length = *documentLength;
        const std::string_view text (bytes, length);
        if (carriesDoctype (text))
            return XmlDocument::refused (doctypeRefused);
        if (hasElementWithTooManyAttributes (text))
            return XmlDocument::refused ("an element has more than " + std::to_string (maximumAttributesPerElement)
                                         + " attributes, which no element of the format has");

        if (! inPieces)
            return parseChecked (bytes, length, nullptr, waveText, early, 0, nullptr);
        MemoryInput input { { text } };
        return parseChecked (nullptr, length, &input, waveText, early, 0, nullptr);
    }

    /* Elements read on several threads. The document is split where its
       elements at the early path lie (ElementSlices): what surrounds them,
       with each replaced by an empty stand-in, is parsed here first; then the
       threads take batches of neighbouring elements, each parsed alone inside
       a start and end tag of their parent's name, read and freed. A document
       the split cannot follow, or any part that does not parse or whose
       reading throws, gives none: the caller parses it whole, as one thread
       does, and gets that road's result (refusal, reason and exception
       included). Parts that each parse make a document that parses whole
       (an element's content is the same whatever surrounds it, with no DTD,
       no namespace declared outside the elements and the nesting bounded),
       so what is given here is what the whole parse gives. */
    constexpr std::size_t batchBytes = std::size_t { 1 } << 20;
    constexpr std::size_t batchElements = 256;

    std::optional<XmlDocument> parseInParallel (const char* bytes, std::size_t fullLength, WaveText waveText,
                                                const EarlyElements& early)
    {
        const auto& path = early.path;
        if (path.size() < 2 || ! early.read || startsLikeAnotherEncoding (std::string_view (bytes, fullLength)))
            return std::nullopt;
        const auto documentLength = lengthBeforeNulPadding (bytes, fullLength);
        if (! documentLength || *documentLength == 0)
            return std::nullopt;
        const std::string_view text (bytes, *documentLength);

        std::vector<Batch> batches;
        std::string skeletonText;
        try
        {
            const auto slices = ElementSlices::find (text, path);
            if (! slices)
                return std::nullopt;
            // Batches small enough that every thread gets several (a thread
            // the system holds up leaves the rest to the others), large enough
            // that making a parser is little beside what it parses.
            const auto perBatch = std::clamp<std::size_t> (slices->getSlices().size() / (4 * early.threads), 1, batchElements);
            for (std::size_t i = 0; i < slices->getSlices().size(); ++i)
            {
                const auto& slice = slices->getSlices()[i];
                if (batches.empty() || ! slice.followsPrevious || batches.back().count >= perBatch
                    || batches.back().end - batches.back().begin >= batchBytes)
                    batches.push_back ({ i, 0, slice.begin, slice.end });
                ++batches.back().count;
                batches.back().end = slice.end;
            }
            if (batches.size() < 2)
                return std::nullopt;
            skeletonText = slices->skeleton (text);
        }
        catch (const std::bad_alloc&)
        {
            return std::nullopt;
        }

        // What surrounds the elements first: a document that breaks there is
        // refused on the whole road, without reading an element.
        const EarlyElements standIns { path, [] (const xmlNode*) {} };
        MemoryInput skeletonInput { { std::string_view (skeletonText) } };
        std::size_t standInCount = 0;
        auto skeleton = parseChecked (nullptr, skeletonText.size(), &skeletonInput, waveText, &standIns, 0, &standInCount);
        if (! skeleton || standInCount != batches.back().first + batches.back().count)
            return std::nullopt;
        std::string().swap (skeletonText);

        const auto& parent = path[path.size() - 2];
        const std::string openTag = "<" + parent + ">", closeTag = "</" + parent + ">";
        const EarlyElements inBatch { { parent, path.back() }, early.read };
        std::atomic<std::size_t> nextBatch { 0 };
        std::atomic<bool> failed { false };
        const auto work = [&]
        {
            for (;;)
            {
                const auto b = nextBatch.fetch_add (1, std::memory_order_relaxed);
                if (b >= batches.size() || failed.load (std::memory_order_relaxed))
                    return;
                const auto& batch = batches[b];
                const auto run = text.substr (batch.begin, batch.end - batch.begin);
                if (! ElementSlices::isPlainSlice (run, path.size() - 1, maximumAttributesPerElement))
                {
                    failed.store (true, std::memory_order_relaxed);
                    return;
                }
                try
                {
                    MemoryInput input { { std::string_view (openTag), run, std::string_view (closeTag) } };
                    std::size_t read = 0;
                    const auto part = parseChecked (nullptr, openTag.size() + run.size() + closeTag.size(), &input,
                                                    waveText, &inBatch, batch.first, &read);
                    if (! part || read != batch.count)
                        failed.store (true, std::memory_order_relaxed);
                }
                catch (...)
                {
                    failed.store (true, std::memory_order_relaxed);
                }
            }
        };

        std::vector<std::thread> helpers;
        try
        {
            const auto wanted = std::min (early.threads, batches.size()) - 1;
            helpers.reserve (wanted);
            for (std::size_t t = 0; t < wanted; ++t)
                helpers.emplace_back (work);
        }
        catch (...)
        {
            // Fewer threads than asked (none left to make): those there are, and this one.
        }
        work();
        for (auto& helper : helpers)
            helper.join();
        if (failed.load())
            return std::nullopt;
        return skeleton;
    }
}

XmlDocument parseXmlText (const char* bytes, std::size_t length, WaveText waveText)
{
    if (bytes == nullptr || length == 0)
        return XmlDocument::refused ("it is empty");
    return parseGuarded (bytes, length, length > static_cast<std::size_t> (INT_MAX), waveText, nullptr);
}

XmlDocument parseXmlTextInPieces (const char* bytes, std::size_t length, WaveText waveText, const EarlyElements* early)
{
    if (bytes == nullptr || length == 0)
        return XmlDocument::refused ("it is empty");
    if (early != nullptr && early->threads > 1 && length >= early->parallelFromBytes)
        if (auto document = parseInParallel (bytes, length, waveText, *early))
            return std::move (*document);
    return parseGuarded (bytes, length, true, waveText, early);
}

std::size_t earlyReadNumber (const xmlNode* element) noexcept
{
    if (element == nullptr || element->type != XML_ELEMENT_NODE)
        return 0;
    return reinterpret_cast<std::size_t> (element->_private);
}

SharedBytes decodedText (const xmlNode* element) noexcept
{
    if (element == nullptr || element->type != XML_ELEMENT_NODE || element->children == nullptr)
        return nullptr;
    const auto* first = element->children;
    if (first->type != XML_TEXT_NODE || first->_private == nullptr)
        return nullptr;
    return *static_cast<const SharedBytes*> (first->_private);
}

std::string elementText (const xmlNode* element)
{
    if (element == nullptr || element->children == nullptr || element->children->content == nullptr)
        return {};
    return asChars (element->children->content);
}

std::string_view elementTextView (const xmlNode* element) noexcept
{
    if (element == nullptr || element->children == nullptr || element->children->content == nullptr)
        return {};
    return asChars (element->children->content);
}

namespace
{
    const xmlAttr* findAttribute (const xmlNode* element, const char* attributeName) noexcept
    {
        if (element == nullptr || element->type != XML_ELEMENT_NODE)
            return nullptr;

        for (auto* attribute = element->properties; attribute != nullptr; attribute = attribute->next)
            if (attribute->name != nullptr && std::strcmp (asChars (attribute->name), attributeName) == 0)
                return attribute;

        return nullptr;
    }
}

std::string attributeValue (const xmlNode* element, const char* attributeName)
{
    const auto* attribute = findAttribute (element, attributeName);
    if (attribute == nullptr || attribute->children == nullptr)
        return {};

    auto* value = xmlNodeListGetString (element->doc, attribute->children, 1);
    if (value == nullptr)
        return {};

    std::string text;
    try
    {
        text = asChars (value);
    }
    catch (...)
    {
        xmlFree (value);
        throw;
    }
    xmlFree (value);
    return text;
}

bool hasAttribute (const xmlNode* element, const char* attributeName)
{
    return findAttribute (element, attributeName) != nullptr;
}

bool isElement (const xmlNode* node) noexcept
{
    return node != nullptr && node->type == XML_ELEMENT_NODE;
}

bool isElementNamed (const xmlNode* node, const char* name) noexcept
{
    return isElement (node) && node->name != nullptr && std::strcmp (asChars (node->name), name) == 0;
}

const xmlNode* firstChild (const xmlNode* node) noexcept
{
    return node != nullptr ? node->children : nullptr;
}

const xmlNode* nextSibling (const xmlNode* node) noexcept
{
    return node != nullptr ? node->next : nullptr;
}

std::string_view nodeName (const xmlNode* node) noexcept
{
    if (node == nullptr || node->name == nullptr)
        return {};
    return asChars (node->name);
}

long lineOf (const xmlNode* node) noexcept
{
    if (node == nullptr)
        return 0;
    return std::max (xmlGetLineNo (node), 0L);
}

xmlNode* newElement (const char* name)
{
    initialiseLibraryOnce();
    return checked (xmlNewNode (nullptr, asXmlText (name)));
}

namespace
{
    bool isPrintableAscii (std::string_view text) noexcept
    {
        for (const auto c : text)
            if (c < 0x20 || c > 0x7e)
                return false;
        return true;
    }

    /** Appends a text child from text that needs no checking. */
    void appendTextNode (xmlNode* element, std::string_view text)
    {
        if (text.size() > static_cast<std::size_t> (INT_MAX))
            throw std::bad_alloc();   // libxml2 counts text lengths in int

        auto* textNode = xmlNewTextLen (asXmlText (text.data()), static_cast<int> (text.size()));
        if (textNode == nullptr)
            throw std::bad_alloc();
        xmlAddChild (element, textNode);
    }

    /** <name>text</name> from text that needs no checking. */
    xmlNode* newTextElement (const char* name, std::string_view text)
    {
        auto* element = newElement (name);
        try
        {
            appendTextNode (element, text);
        }
        catch (...)
        {
            freeElement (element);
            throw;
        }
        return element;
    }
}

void addText (xmlNode* element, std::string_view text)
{
    appendTextNode (element, xmlSafeText (text));
}

void addAsciiText (xmlNode* element, std::string_view text)
{
    if (! isPrintableAscii (text))
        return addText (element, text);
    appendTextNode (element, text);
}

xmlNode* addTextElement (xmlNode* parent, const char* name, const std::string& text)
{
    return addChild (parent, newTextElement (name, xmlSafeText (text)));
}

xmlNode* addAsciiTextElement (xmlNode* parent, const char* name, const std::string& text)
{
    if (! isPrintableAscii (text))
        return addTextElement (parent, name, text);
    return addChild (parent, newTextElement (name, text));
}

xmlNode* addChild (xmlNode* parent, xmlNode* child)
{
    auto* added = xmlAddChild (parent, child);
    if (added == nullptr)
    {
        freeElement (child);
        throw std::bad_alloc();
    }
    return added;
}

void setAttribute (xmlNode* element, const char* name, const std::string& value)
{
    if (xmlNewProp (element, asXmlText (name), asXmlText (xmlSafeText (value).c_str())) == nullptr)
        throw std::bad_alloc();
}

void freeElement (xmlNode* element) noexcept
{
    if (element == nullptr)
        return;
    xmlUnlinkNode (element);
    xmlFreeNode (element);
}

} // namespace Persistence
