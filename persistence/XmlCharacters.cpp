/*
 * Decides which bytes form characters XML allows, and turns text into either repaired UTF-8 or
 * escaped markup that is pure ASCII. Both roads ask xmlCharacterLength at each position they
 * cannot copy blindly: a positive length moves past a whole character, while 0 replaces one byte
 * and moves on by one. Two constant tables hold what differs between texts and attribute values,
 * so one scanning loop serves both. Nothing else is shared between calls, which may come in any
 * order.
 */
#include "persistence/XmlCharacters.h"

#include <array>
#include <climits>
#include <cstdint>
#include <new>

namespace Persistence
{

namespace
{
    bool isContinuationByte (unsigned char byte) noexcept
    {
        return (byte & 0xc0) == 0x80;
    }

    bool isXmlCharacter (std::uint32_t codePoint) noexcept
    {
        if (codePoint < 0x20)
            return codePoint == '\t' || codePoint == '\n' || codePoint == '\r';
        return (codePoint < 0xd800 || codePoint > 0xdfff) && codePoint != 0xfffe && codePoint != 0xffff
            && codePoint <= 0x10ffff;
    }

    /** The code point of the well-formed sequence of that length at position. */
    std::uint32_t codePointAt (std::string_view text, std::size_t position, std::size_t length) noexcept
    {
        // Indexed by sequence length; each mask keeps the payload bits of the lead byte. The bytes
        // E2 82 AC have length 3: 0x2, then 0x82, then 0x20AC.
        static constexpr unsigned char leadMasks[] = { 0, 0x7f, 0x1f, 0x0f, 0x07 };
        std::uint32_t codePoint = static_cast<unsigned char> (text[position]) & leadMasks[length];
        for (std::size_t i = 1; i < length; ++i)
            codePoint = (codePoint << 6) | (static_cast<unsigned char> (text[position + i]) & 0x3fu);
        return codePoint;
    }

    constexpr std::uint32_t replacementCharacter = 0xfffd;

    /** "&#xHEX;" with upper-case digits and no leading zeros, as libxml2 writes character references. */
    void appendHexReference (std::string& out, std::uint32_t codePoint)
    {
        // Eight digits hold any 32-bit value. They are produced lowest first, so the loop below
        // reads them backwards: 0xE9 stores '9', 'E' and gives "&#xE9;".
        char digits[8];
        std::size_t count = 0;
        do
        {
            digits[count++] = "0123456789ABCDEF"[codePoint & 0xf];
            codePoint >>= 4;
        }
        while (codePoint != 0);

        out += "&#x";
        while (count > 0)
            out += digits[--count];
        out += ';';
    }

    /** What an ASCII character becomes in a text or in an attribute value
        (empty: itself). */
    using Replacements = std::array<std::string_view, 128>;

    // Tab and line feed have no entry here, so appendEscaped copies them unchanged into a text.
    constexpr Replacements textReplacements()
    {
        Replacements table {};
        table['<'] = "&lt;";
        table['>'] = "&gt;";
        table['&'] = "&amp;";
        table['\r'] = "&#xD;";
        return table;
    }

    constexpr Replacements attributeReplacements()
    {
        Replacements table {};
        table['<'] = "&lt;";
        table['>'] = "&gt;";
        table['&'] = "&amp;";
        table['"'] = "&quot;";
        table['\r'] = "&#13;";
        table['\n'] = "&#10;";
        table['\t'] = "&#9;";
        return table;
    }

    constexpr auto forText = textReplacements();
    constexpr auto forAttribute = attributeReplacements();

    bool isPlain (std::string_view text, const Replacements& replacements) noexcept
    {
        for (const auto c : text)
        {
            const auto byte = static_cast<unsigned char> (c);
            // The range test comes first because the table has only 128 entries. A tab or line
            // feed makes a text not plain even though escaping would leave it alone.
            if (byte < 0x20 || byte >= 0x80 || ! replacements[byte].empty())
                return false;
        }
        return true;
    }

    /** Plain printable ASCII without a replacement is copied in runs; the rest
        character by character. */
    void appendEscaped (std::string& out, std::string_view text, const Replacements& replacements)
    {
        std::size_t runStart = 0, position = 0, replaced = 0;
        while (position < text.size())
        {
            const auto byte = static_cast<unsigned char> (text[position]);
            if (byte >= 0x20 && byte < 0x80 && replacements[byte].empty())
            {
                ++position;
                continue;
            }

            // Flushes the pending run before anything else is written, which keeps the output in
            // order; the run may be empty.
            out.append (text.substr (runStart, position - runStart));
            if (byte < 0x80 && (byte >= 0x20 || byte == '\t' || byte == '\n' || byte == '\r'))
            {
                if (replacements[byte].empty())
                    out += static_cast<char> (byte);
                else
                    out.append (replacements[byte]);
                ++position;
            }
            else if (const auto length = xmlCharacterLength (text, position); length > 0)
            {
                appendHexReference (out, codePointAt (text, position, length));
                position += length;
            }
            else
            {
                appendHexReference (out, replacementCharacter);
                ++position;
                // U+FFFD takes three bytes in UTF-8 where the bad byte took one, so each
                // replacement adds two to the safe length checked at the end.
                ++replaced;
            }
            runStart = position;
        }
        out.append (text.substr (runStart));

        // libxml2 counts text lengths in int: the tree refuses a longer safe text, and so does this.
        if (text.size() + 2 * replaced > static_cast<std::size_t> (INT_MAX))
            throw std::bad_alloc();
    }
}

// The position must lie inside the text, since its byte is read unchecked.
std::size_t xmlCharacterLength (std::string_view text, std::size_t position) noexcept
{
    const auto lead = static_cast<unsigned char> (text[position]);
    std::size_t length = 0;
    std::uint32_t smallest = 0;

    // C0, C1 and F5 to FF start no valid sequence, and a continuation byte cannot lead; all of
    // them give 0.
    if (lead < 0x80)                       length = 1;
    else if (lead >= 0xc2 && lead <= 0xdf) { length = 2; smallest = 0x80; }
    else if (lead >= 0xe0 && lead <= 0xef) { length = 3; smallest = 0x800; }
    else if (lead >= 0xf0 && lead <= 0xf4) { length = 4; smallest = 0x10000; }
    else                                   return 0;

    if (text.size() - position < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i)
        if (! isContinuationByte (static_cast<unsigned char> (text[position + i])))
            return 0;

    // The smallest value rejects overlong forms: E0 9F BF decodes to 0x7FF, below 0x800. The
    // character check rejects ED A0 80, the surrogate 0xD800.
    const auto codePoint = codePointAt (text, position, length);
    return codePoint >= smallest && isXmlCharacter (codePoint) ? length : 0;
}

std::string xmlSafeText (std::string_view text)
{
    std::string safe;
    safe.reserve (text.size());

    std::size_t runStart = 0, position = 0;
    while (position < text.size())
    {
        if (const auto length = xmlCharacterLength (text, position); length > 0)
        {
            position += length;
            continue;
        }

        safe.append (text.substr (runStart, position - runStart));
        safe += "\xEF\xBF\xBD";
        // Only one byte is skipped, so a valid character right after a broken sequence is still
        // found.
        runStart = ++position;
    }
    safe.append (text.substr (runStart));

    if (safe.size() > static_cast<std::size_t> (INT_MAX))
        throw std::bad_alloc();   // libxml2 counts text lengths in int
    return safe;
}

bool isPlainText (std::string_view text) noexcept
{
    return isPlain (text, forText);
}

bool isPlainAttribute (std::string_view value) noexcept
{
    return isPlain (value, forAttribute);
}

// The length check runs after appending, so when this throws, the output may already hold the
// escaped text.
void appendEscapedText (std::string& out, std::string_view text)
{
    appendEscaped (out, text, forText);
}

void appendEscapedAttribute (std::string& out, std::string_view value)
{
    appendEscaped (out, value, forAttribute);
}

} // namespace Persistence
