#include "persistence/XmlStreamWriter.h"

#include "persistence/Base64.h"
#include "persistence/SilentErrors.h"
#include "persistence/XmlDocument.h"
#include "persistence/XmlOutput.h"

#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

namespace Persistence
{

namespace
{
    /** What the serializer writes before an element `depth` levels deep when
        it is the only descendant line of a chain of wrappers ("<w>" each on
        its own line, indented two spaces a level), and after it. */
    constexpr const char* wrapperName = "w";

    std::string indentation (std::size_t level)
    {
        return std::string (2 * level, ' ');
    }

    std::string wrapperPrefix (std::size_t depth)
    {
        std::string prefix;
        for (std::size_t level = 0; level < depth; ++level)
            prefix += indentation (level) + "<" + wrapperName + ">\n";
        return prefix + indentation (depth);
    }

    std::string wrapperSuffix (std::size_t depth)
    {
        if (depth == 0)
            return {};
        std::string suffix = "\n";
        for (std::size_t level = depth; level-- > 0;)
            suffix += indentation (level) + "</" + wrapperName + ">" + (level > 0 ? "\n" : "");
        return suffix;
    }

    /** Sits between libxml2's serializer and the output. It drops a known
        prefix and holds back a known suffix (the wrappers around an element
        written at a depth), and replaces every "<name/>" of the placeholder by
        what the filler writes. A tag split between two of the serializer's
        pieces is recognised all the same. The placeholder's tag starts with
        its only "<", so after a mismatch the scan simply goes on from the
        character that did not match. */
    class Splice
    {
    public:
        Splice (XmlOutput& destination, const char* placeholderName, const XmlStreamWriter::Filler& filler,
                std::string expectedPrefix, std::string expectedSuffix)
            : output (destination),
              fill (filler),
              prefix (std::move (expectedPrefix)),
              suffix (std::move (expectedSuffix))
        {
            if (placeholderName != nullptr)
                tag = std::string ("<") + placeholderName + "/>";
        }

        /** The serializer's write callback. Nothing may be thrown into libxml2:
            a failure is kept, the serializer told, and it is thrown again once
            the serializer has returned. */
        static int write (void* context, const char* buffer, int length)
        {
            auto& splice = *static_cast<Splice*> (context);
            if (splice.failure)
                return -1;
            try
            {
                splice.take (buffer, static_cast<std::size_t> (std::max (length, 0)));
                return length;
            }
            catch (...)
            {
                splice.failure = std::current_exception();
                return -1;
            }
        }

        static int close (void*) { return 0; }

        /** After the serializer closed: a failure it met is thrown, and so is
            text around the element other than the wrappers' (which would mean
            the serializer changed its layout). */
        void finish (bool saved)
        {
            if (failure)
                std::rethrow_exception (failure);
            if (! saved)
                throw std::runtime_error ("the document could not be written");
            if (skipped != prefix.size() || held != suffix)
                throw std::runtime_error ("the serializer's layout was not the expected one");
            if (matched > 0)
                output.write (tag.data(), matched);
        }

    private:
        void take (const char* bytes, std::size_t count)
        {
            // The prefix, checked and dropped.
            while (skipped < prefix.size() && count > 0)
            {
                if (*bytes != prefix[skipped])
                    throw std::runtime_error ("the serializer's layout was not the expected one");
                ++skipped;
                ++bytes;
                --count;
            }

            // The last suffix.size() bytes so far are held back.
            const auto keep = suffix.size();
            if (keep == 0)
            {
                scan (bytes, count);
                return;
            }
            if (count >= keep)
            {
                scan (held.data(), held.size());
                scan (bytes, count - keep);
                held.assign (bytes + count - keep, keep);
                return;
            }
            held.append (bytes, count);
            if (held.size() > keep)
            {
                const auto release = held.size() - keep;
                scan (held.data(), release);
                held.erase (0, release);
            }
        }

        void scan (const char* bytes, std::size_t count)
        {
            if (tag.empty())
            {
                output.write (bytes, count);
                return;
            }

            std::size_t position = 0, unwritten = 0;
            while (position < count)
            {
                if (matched == 0)
                {
                    const auto* open = static_cast<const char*> (std::memchr (bytes + position, '<', count - position));
                    if (open == nullptr)
                        break;
                    position = static_cast<std::size_t> (open - bytes);
                    output.write (bytes + unwritten, position - unwritten);
                    unwritten = position;
                    matched = 1;
                    ++position;
                }
                else if (bytes[position] == tag[matched])
                {
                    ++position;
                    if (++matched == tag.size())
                    {
                        matched = 0;
                        unwritten = position;
                        fill (placeholders++);
                    }
                }
                else
                {
                    // Not the placeholder: what matched was plain markup. It
                    // may have begun in an earlier piece, so it is written
                    // from the tag it matched.
                    output.write (tag.data(), matched);
                    matched = 0;
                    unwritten = position;
                }
            }

            // Bytes of a tag still being matched are not written yet.
            if (matched == 0)
                output.write (bytes + unwritten, count - unwritten);
        }

        XmlOutput& output;
        const XmlStreamWriter::Filler& fill;
        std::string tag;
        std::string prefix, suffix;
        std::size_t skipped = 0;
        std::string held;
        std::size_t matched = 0;
        std::size_t placeholders = 0;
        std::exception_ptr failure;
    };

    class OwnedDocument
    {
    public:
        OwnedDocument() : document (xmlNewDoc (reinterpret_cast<const xmlChar*> ("1.0")))
        {
            if (document == nullptr)
                throw std::bad_alloc();
        }
        ~OwnedDocument() { xmlFreeDoc (document); }
        OwnedDocument (const OwnedDocument&) = delete;
        OwnedDocument& operator= (const OwnedDocument&) = delete;

        xmlDocPtr get() const noexcept { return document; }

    private:
        xmlDocPtr document;
    };

    /** Runs one save through the splice; `save` is xmlSaveDoc or xmlSaveTree on the context. */
    template <typename Save>
    void serialize (Splice& splice, Save&& save)
    {
        const SilentErrors silence;
        bool saved = false;
        if (auto* context = xmlSaveToIO (Splice::write, Splice::close, &splice, nullptr, XML_SAVE_FORMAT))
        {
            saved = save (context) >= 0;
            saved = xmlSaveClose (context) >= 0 && saved;
        }
        splice.finish (saved);
    }

    constexpr std::size_t base64PieceBytes = 3 * 16384;
}

XmlStreamWriter::XmlStreamWriter (XmlOutput& destination) : output (destination) {}

XmlStreamWriter::~XmlStreamWriter() = default;

void XmlStreamWriter::writeDocument (xmlNode* root, const char* placeholderName, const Filler& fill)
{
    std::unique_ptr<xmlNode, decltype (&freeElement)> tree (root, &freeElement);
    const OwnedDocument document;
    if (root != nullptr)
        xmlDocSetRootElement (document.get(), tree.release());

    Splice splice (output, placeholderName, fill, {}, {});
    serialize (splice, [&document] (xmlSaveCtxtPtr context) { return xmlSaveDoc (context, document.get()); });
}

void XmlStreamWriter::writeElement (xmlNode* element, std::size_t depth, const char* placeholderName, const Filler& fill)
{
    // libxml2 cannot be told where a tree starts, so the element is written
    // inside a chain of `depth` wrappers (its lines then carry the indentation
    // they have in the document) and the wrappers' own text is cut away.
    std::unique_ptr<xmlNode, decltype (&freeElement)> tree (element, &freeElement);
    if (element == nullptr)
        return;

    for (std::size_t level = 0; level < depth; ++level)
    {
        std::unique_ptr<xmlNode, decltype (&freeElement)> wrapper (newElement (wrapperName), &freeElement);
        addChild (wrapper.get(), tree.release());   // frees the chain when it fails
        tree = std::move (wrapper);
    }

    Splice splice (output, placeholderName, fill, wrapperPrefix (depth), wrapperSuffix (depth));
    serialize (splice, [&tree] (xmlSaveCtxtPtr context) { return xmlSaveTree (context, tree.get()); });
}

void XmlStreamWriter::writeMarkup (std::string_view markup)
{
    output.write (markup.data(), markup.size());
}

void XmlStreamWriter::writeBase64 (const std::uint8_t* bytes, std::size_t count)
{
    if (base64Piece == nullptr)
        base64Piece = std::make_unique<char[]> (base64Length (base64PieceBytes));

    // Pieces of a multiple of three bytes encode to the text of the whole.
    for (std::size_t done = 0; done < count;)
    {
        const auto piece = std::min (base64PieceBytes, count - done);
        const auto characters = base64EncodeInto (bytes + done, piece, base64Piece.get());
        output.write (base64Piece.get(), characters);
        done += piece;
    }
}

} // namespace Persistence
