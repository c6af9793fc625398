#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Persistence
{

// Text forms of the values in documents. Writers never fail; the number
// readers throw ParseError for text without a number at its start (after
// whitespace) or a number outside the range of its type.

/** Shortest text that reads back to the same value of that width ("{}"):
    plain notation unless exponent notation is strictly shorter
    (0.1, 2, 100, -0.25, 1e-04, 1e+05). */
std::string shortestReal (float value);
std::string shortestReal (double value);

/** Exactly two digits after the point, correctly rounded ("{:.2f}"). */
std::string twoDecimalReal (double value);

std::string integerText (std::int32_t value);
std::string unsignedText (std::uint64_t value);
inline std::string flagText (bool value) { return value ? "true" : "false"; }

/** Decimal-to-float conversion of the text: leading whitespace skipped, the
    longest valid prefix taken, the rest ignored; independent of the C locale. */
float parseFloat (std::string_view text);
double parseDouble (std::string_view text);
/** Base-10 integer: leading whitespace, optional sign, the longest run of digits. */
std::int32_t parseInt (std::string_view text);
/** Base-10 unsigned 32-bit integer. */
std::uint32_t parseUnsigned (std::string_view text);

// String helpers. The whitespace set is carriage return, line feed, tab, space.
std::string toLower (std::string_view text);
std::string firstToken (std::string_view text);
std::vector<std::string> split (std::string_view text, std::string_view delimiter);
std::string join (const std::vector<std::string>& pieces, std::string_view separator);

/** Flag read the lenient way: firstToken, toLower, equal to "true". */
bool parseLenientFlag (std::string_view text);
/** Flag read the strict way: the text is exactly "true". */
inline bool parseStrictFlag (std::string_view text) { return text == "true"; }

} // namespace Persistence
