#include "persistence/Base64.h"

#include <array>

namespace Persistence
{

namespace
{
    constexpr const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    constexpr int notInAlphabet = -1;

    constexpr std::array<int, 256> makeDecodeTable()
    {
        std::array<int, 256> table {};
        for (auto& entry : table)
            entry = notInAlphabet;
        for (int i = 0; i < 64; ++i)
            table[static_cast<unsigned char> (alphabet[i])] = i;
        return table;
    }

    constexpr auto decodeTable = makeDecodeTable();

}

std::size_t base64EncodeInto (const std::uint8_t* bytes, std::size_t count, char* out) noexcept
{
    // Written through a pointer: the wave data of a document is hundreds of
    // megabytes, and appending character by character is slow.
    const auto* start = out;
    std::size_t i = 0;
    for (; i + 3 <= count; i += 3)
    {
        const auto b0 = bytes[i], b1 = bytes[i + 1], b2 = bytes[i + 2];
        out[0] = alphabet[b0 >> 2];
        out[1] = alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out[2] = alphabet[((b1 & 15) << 2) | (b2 >> 6)];
        out[3] = alphabet[b2 & 63];
        out += 4;
    }

    const auto remaining = count - i;
    if (remaining == 1)
    {
        const auto b0 = bytes[i];
        out[0] = alphabet[b0 >> 2];
        out[1] = alphabet[(b0 & 3) << 4];
        out[2] = '=';
        out[3] = '=';
        out += 4;
    }
    else if (remaining == 2)
    {
        const auto b0 = bytes[i], b1 = bytes[i + 1];
        out[0] = alphabet[b0 >> 2];
        out[1] = alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out[2] = alphabet[(b1 & 15) << 2];
        out[3] = '=';
        out += 4;
    }

    return static_cast<std::size_t> (out - start);
}

std::string base64Encode (const std::uint8_t* bytes, std::size_t count)
{
    // Sized once, then written in place.
    std::string text (base64Length (count), '\0');
    base64EncodeInto (bytes, count, text.data());
    return text;
}

std::vector<std::uint8_t> base64Decode (std::string_view text)
{
    const auto length = text.size();
    if (length % 4 != 0 || length == 0)
        return {};

    std::size_t padding = 0;
    for (std::size_t i = length - 2; i < length; ++i)
        padding += text[i] == '=' ? 1 : 0;

    // Sized once and written through a pointer, like the encoder.
    std::vector<std::uint8_t> bytes (length / 4 * 3 - padding);
    auto* out = bytes.data();
    const auto* in = reinterpret_cast<const unsigned char*> (text.data());

    // Every group but the last holds four alphabet characters.
    const auto lastGroup = length - 4;
    for (std::size_t group = 0; group < lastGroup; group += 4, in += 4, out += 3)
    {
        const int s0 = decodeTable[in[0]], s1 = decodeTable[in[1]], s2 = decodeTable[in[2]], s3 = decodeTable[in[3]];
        if ((s0 | s1 | s2 | s3) < 0)
            return {};
        out[0] = static_cast<std::uint8_t> ((s0 << 2) | (s1 >> 4));
        out[1] = static_cast<std::uint8_t> (((s1 & 15) << 4) | (s2 >> 2));
        out[2] = static_cast<std::uint8_t> (((s2 & 3) << 6) | s3);
    }

    // The last group: "=" is allowed as its last character ("xyz=": two
    // bytes) or as its third ("xy=?": one byte, the fourth is not looked at).
    const int s0 = decodeTable[in[0]], s1 = decodeTable[in[1]];
    if ((s0 | s1) < 0)
        return {};
    *out++ = static_cast<std::uint8_t> ((s0 << 2) | (s1 >> 4));

    if (in[2] != '=')
    {
        const int s2 = decodeTable[in[2]];
        if (s2 < 0)
            return {};
        *out++ = static_cast<std::uint8_t> (((s1 & 15) << 4) | (s2 >> 2));

        if (in[3] != '=')
        {
            const int s3 = decodeTable[in[3]];
            if (s3 < 0)
                return {};
            *out++ = static_cast<std::uint8_t> (((s2 & 3) << 6) | s3);
        }
    }

    bytes.resize (static_cast<std::size_t> (out - bytes.data()));
    return bytes;
}

} // namespace Persistence
