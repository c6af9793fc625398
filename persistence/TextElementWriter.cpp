#include "persistence/TextElementWriter.h"

#include "persistence/Base64.h"
#include "persistence/XmlCharacters.h"
#include "persistence/XmlOutput.h"

#include <algorithm>
#include <climits>
#include <new>
#include <stdexcept>

namespace Persistence
{

namespace
{
    constexpr std::size_t pendingBytes = 65536;
    constexpr std::size_t base64PieceBytes = 3 * 16384;

    // libxml2 indents two spaces a level and stops indenting deeper at 30 levels.
    constexpr std::size_t indentPerLevel = 2;
    constexpr std::size_t deepestIndentedLevel = 30;
}

TextElementWriter::TextElementWriter (XmlOutput& destination) : output (destination)
{
    pending.reserve (pendingBytes + 4096);
}

TextElementWriter::~TextElementWriter() = default;

TextElementWriter::OpenElement& TextElementWriter::current()
{
    if (open.empty())
        throw std::logic_error ("no element is open");
    return open.back();
}

void TextElementWriter::closeStartTag()
{
    auto& element = current();
    if (element.tagOpen)
    {
        pending += '>';
        element.tagOpen = false;
    }
}

void TextElementWriter::indent (std::size_t level)
{
    pending.append (indentPerLevel * std::min (level, deepestIndentedLevel), ' ');
}

void TextElementWriter::startElement (const char* name)
{
    if (! started)
    {
        pending += "<?xml version=\"1.0\"?>\n";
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
            pending += ">\n";
            parent.tagOpen = false;
        }
        parent.hasChildren = true;
    }

    indent (open.size());
    pending += '<';
    pending += name;
    open.push_back ({ name, true, false, false });
}

void TextElementWriter::addAttribute (const char* name, std::string_view value)
{
    if (! current().tagOpen)
        throw std::logic_error ("attributes come before the element's content");
    pending += ' ';
    pending += name;
    pending += "=\"";
    appendEscapedAttribute (pending, value);
    pending += '"';
    flushIfFull();
}

void TextElementWriter::addText (std::string_view text)
{
    if (current().hasChildren)
        throw std::logic_error ("an element holds either a text or elements");
    closeStartTag();
    current().hasText = true;
    appendEscapedText (pending, text);
    flushIfFull();
}

void TextElementWriter::addBase64 (const std::uint8_t* bytes, std::size_t count)
{
    if (current().hasChildren)
        throw std::logic_error ("an element holds either a text or elements");
    if (base64Length (count) > static_cast<std::size_t> (INT_MAX))
        throw std::bad_alloc();   // libxml2 counts text lengths in int: no tree could hold it either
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
        pending += "/>";
    }
    else
    {
        if (element.hasChildren)
            indent (open.size());
        pending += "</";
        pending += element.name;
        pending += '>';
    }
    // Every element sits on a line of its own: its parent holds elements (or
    // it is the root, which the declaration's line feed also follows).
    pending += '\n';
    flushIfFull();
}

void TextElementWriter::finish()
{
    if (! open.empty())
        throw std::logic_error ("an element is still open");
    flush();
}

void TextElementWriter::flushIfFull()
{
    if (pending.size() >= pendingBytes)
        flush();
}

void TextElementWriter::flush()
{
    if (pending.empty())
        return;
    output.write (pending.data(), pending.size());
    pending.clear();
}

} // namespace Persistence
