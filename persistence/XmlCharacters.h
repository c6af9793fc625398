#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Persistence
{

// The characters of a document's texts and attribute values, as the writers
// put them down. Every byte that is not part of a well-formed UTF-8 character
// XML 1.0 allows (a control character, a stray Latin-1 byte, a surrogate,
// U+FFFE, U+FFFF) becomes U+FFFD, so that every document written reads back.

/** Length of the well-formed UTF-8 sequence at position that encodes a
    character XML 1.0 allows, or 0 when there is none. */
std::size_t xmlCharacterLength (std::string_view text, std::size_t position) noexcept;

/** The text with every byte a document cannot carry replaced by U+FFFD.
    Throws std::bad_alloc for a text longer than libxml2 can count (2^31 - 1). */
std::string xmlSafeText (std::string_view text);

/** True when the text goes into a document as it is: printable ASCII without
    "<", ">" or "&" (nor, in an attribute value, the double quote). */
bool isPlainText (std::string_view text) noexcept;
bool isPlainAttribute (std::string_view value) noexcept;

/** Appends the safe text as libxml2's serializer writes a text node without
    an output encoding: "<", ">" and "&" as entities, a carriage return and
    every character past ASCII as hexadecimal character references. */
void appendEscapedText (std::string& out, std::string_view text);

/** The same for an attribute value between double quotes: also the quote as
    an entity, and tab, line feed and carriage return as decimal references. */
void appendEscapedAttribute (std::string& out, std::string_view value);

} // namespace Persistence
