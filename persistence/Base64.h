#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Persistence
{

/** RFC 4648 base64 with "=" padding and no line breaks; 4 * ceil(n / 3) characters. */
std::string base64Encode (const std::uint8_t* bytes, std::size_t count);
inline std::string base64Encode (const std::vector<std::uint8_t>& bytes) { return base64Encode (bytes.data(), bytes.size()); }

/** The characters base64Encode gives for count bytes. */
constexpr std::size_t base64Length (std::size_t count) noexcept { return (count + 2) / 3 * 4; }

/** base64Encode written into out, which has room for base64Length (count)
    characters; returns the characters written. Text encoded in pieces whose
    lengths (all but the last) are multiples of three is the text of the whole. */
std::size_t base64EncodeInto (const std::uint8_t* bytes, std::size_t count, char* out) noexcept;

/** Decodes base64 text. Any malformed text (length not a multiple of four, a
    character outside the alphabet, "=" other than in the last two places)
    gives an empty result. */
std::vector<std::uint8_t> base64Decode (std::string_view text);

} // namespace Persistence
