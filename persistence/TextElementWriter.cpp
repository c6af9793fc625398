#include "persistence/TextElementWriter.h"

#include "persistence/Base64.h"
#include "persistence/XmlCharacters.h"
#include "persistence/XmlOutput.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>

namespace Persistence
{

namespace
{
    /** The writer gathers small pieces and hands them over this many bytes at a time. */
    constexpr std::size_t pendingBytes = 65536;
    constexpr std::size_t base64PieceBytes = 3 * 16384;

    // libxml2 indents two spaces a level and stops indenting deeper at 30 levels.
    constexpr std::size_t indentPerLevel = 2;
    constexpr std::size_t deepestIndentedLevel = 30;

    /** libxml2 counts text lengths in int: no tree could hold a longer text,
        so the text writer refuses it as the tree writer does. */
    void checkLength (std::size_t length)
    {
        if (length > static_cast<std::size_t> (INT_MAX))
            throw std::bad_alloc();
    }
}

TextElementWriter::TextElementWriter (XmlOutput& destination)
    : output (destination), pending (std::make_unique<char[]> (pendingBytes))
{
}

TextElementWriter::~TextElementWriter() = default;

TextElementWriter::OpenElement& TextElementWriter::current()
{
    if (open.empty())
        throw std::logic_error ("no element is open");
    return open.back();
}

void TextElementWriter::put (const char* bytes, std::size_t count)
{
    if (count > pendingBytes - used)
    {
        flush();
        if (count >= pendingBytes)
        {
            output.write (bytes, count);
            return;
        }
    }
    std::memcpy (pending.get() + used, bytes, count);
    used += count;
}

void TextElementWriter::put (char c)
{
    if (used == pendingBytes)
        flush();
    pending[used++] = c;
}

void TextElementWriter::putName (const OpenElement& element)
{
    put (element.name, element.nameLength);
}

void TextElementWriter::indent (std::size_t level)
{
    const auto count = indentPerLevel * std::min (level, deepestIndentedLevel);
    if (count > pendingBytes - used)
        flush();
    std::memset (pending.get() + used, ' ', count);
    used += count;
}

void TextElementWriter::closeStartTag()
{
    auto& element = current();
    if (element.tagOpen)
    {
        put ('>');
        element.tagOpen = false;
    }
}

void TextElementWriter::startElement (const char* name)
{
    if (! started)
    {
        constexpr std::string_view declaration = "<?xml version=\"1.0\"?>\n";
        put (declaration.data(), declaration.size());
        started = true;
    }
    else if (open.empty())
    {
        throw std::logic_error ("a document has one root element");
    }
    else
    {
        auto& parent = open.back();
        if (parent.hasText)
            throw std::logic_error ("an element holds either a text or elements");
        if (parent.tagOpen)
        {
            put (">\n", 2);
            parent.tagOpen = false;
        }
        parent.hasChildren = true;
    }

    indent (open.size());
    open.push_back ({ name, std::strlen (name), true, false, false });
    put ('<');
    putName (open.back());
}

void TextElementWriter::addAttribute (const char* name, std::string_view value)
{
    if (! current().tagOpen)
        throw std::logic_error ("attributes come before the element's content");
    put (' ');
    put (name, std::strlen (name));
    put ("=\"", 2);
    putEscaped (value, true);
    put ('"');
}

void TextElementWriter::addText (std::string_view text)
{
    if (current().hasChildren)
        throw std::logic_error ("an element holds either a text or elements");
    closeStartTag();
    current().hasText = true;
    putEscaped (text, false);
}

void TextElementWriter::putEscaped (std::string_view text, bool inAttribute)
{
    if (inAttribute ? isPlainAttribute (text) : isPlainText (text))
    {
        checkLength (text.size());
        put (text.data(), text.size());
        return;
    }
    escaped.clear();
    if (inAttribute)
        appendEscapedAttribute (escaped, text);
    else
        appendEscapedText (escaped, text);
    put (escaped.data(), escaped.size());
}

void TextElementWriter::addBase64 (const std::uint8_t* bytes, std::size_t count)
{
    if (current().hasChildren)
        throw std::logic_error ("an element holds either a text or elements");
    checkLength (base64Length (count));
    closeStartTag();
    current().hasText = true;
    flush();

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

void TextElementWriter::endElement()
{
    const auto element = current();
    open.pop_back();
    if (element.tagOpen)
    {
        put ("/>", 2);
    }
    else
    {
        if (element.hasChildren)
            indent (open.size());
        put ("</", 2);
        putName (element);
        put ('>');
    }
    // Every element sits on a line of its own: its parent holds elements (or
    // it is the root, which the declaration's line feed also follows).
    put ('\n');
}

void TextElementWriter::addTextElement (const char* name, std::string_view text)
{
    const auto nameLength = std::strlen (name);
    const auto level = open.size();
    const auto indentation = indentPerLevel * std::min (level, deepestIndentedLevel);
    // Indentation, "<name>", the text, "</name>" and the line feed.
    const auto length = indentation + 2 * nameLength + 6 + text.size();
    if (open.empty() || open.back().hasText || length > pendingBytes || ! isPlainText (text))
    {
        ElementWriter::addTextElement (name, text);
        return;
    }

    auto& parent = open.back();
    if (parent.tagOpen)
    {
        put (">\n", 2);
        parent.tagOpen = false;
    }
    parent.hasChildren = true;

    if (length > pendingBytes - used)
        flush();
    auto* out = pending.get() + used;
    std::memset (out, ' ', indentation);
    out += indentation;
    *out++ = '<';
    std::memcpy (out, name, nameLength);
    out += nameLength;
    *out++ = '>';
    std::memcpy (out, text.data(), text.size());
    out += text.size();
    *out++ = '<';
    *out++ = '/';
    std::memcpy (out, name, nameLength);
    out += nameLength;
    *out++ = '>';
    *out++ = '\n';
    used = static_cast<std::size_t> (out - pending.get());
}

void TextElementWriter::finish()
{
    if (! open.empty())
        throw std::logic_error ("an element is still open");
    flush();
}

void TextElementWriter::flush()
{
    if (used == 0)
        return;
    output.write (pending.get(), used);
    used = 0;
}

} // namespace Persistence
