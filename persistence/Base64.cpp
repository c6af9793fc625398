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

    int sextetOf (char c) noexcept
    {
        return decodeTable[static_cast<unsigned char> (c)];
    }
}

std::string base64Encode (const std::uint8_t* bytes, std::size_t count)
{
    std::string text;
    text.reserve ((count + 2) / 3 * 4);

    std::size_t i = 0;
    for (; i + 3 <= count; i += 3)
    {
        const auto b0 = bytes[i], b1 = bytes[i + 1], b2 = bytes[i + 2];
        text += alphabet[b0 >> 2];
        text += alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        text += alphabet[((b1 & 15) << 2) | (b2 >> 6)];
        text += alphabet[b2 & 63];
    }

    const auto remaining = count - i;
    if (remaining == 1)
    {
        const auto b0 = bytes[i];
        text += alphabet[b0 >> 2];
        text += alphabet[(b0 & 3) << 4];
        text += "==";
    }
    else if (remaining == 2)
    {
        const auto b0 = bytes[i], b1 = bytes[i + 1];
        text += alphabet[b0 >> 2];
        text += alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        text += alphabet[(b1 & 15) << 2];
        text += '=';
    }

    return text;
}

std::vector<std::uint8_t> base64Decode (std::string_view text)
{
    const auto length = text.size();
    if (length % 4 != 0)
        return {};

    std::size_t padding = 0;
    for (std::size_t i = length >= 2 ? length - 2 : 0; i < length; ++i)
        padding += text[i] == '=' ? 1 : 0;

    std::vector<std::uint8_t> bytes;
    bytes.reserve (length / 4 * 3 - padding);

    for (std::size_t group = 0; group < length; group += 4)
    {
        int sextets[4] = {};
        for (std::size_t k = 0; k < 4; ++k)
        {
            const auto position = group + k;
            const auto c = text[position];

            if (c == '=' && position == length - 1)
            {
                // "xyz=": three characters give two bytes.
                bytes.push_back (static_cast<std::uint8_t> ((sextets[0] << 2) | (sextets[1] >> 4)));
                bytes.push_back (static_cast<std::uint8_t> (((sextets[1] & 15) << 4) | (sextets[2] >> 2)));
                return bytes;
            }

            if (c == '=' && position == length - 2)
            {
                // "xy=?": two characters give one byte; the last one is not looked at.
                bytes.push_back (static_cast<std::uint8_t> ((sextets[0] << 2) | (sextets[1] >> 4)));
                return bytes;
            }

            sextets[k] = sextetOf (c);
            if (sextets[k] == notInAlphabet)
                return {};
        }

        bytes.push_back (static_cast<std::uint8_t> ((sextets[0] << 2) | (sextets[1] >> 4)));
        bytes.push_back (static_cast<std::uint8_t> (((sextets[1] & 15) << 4) | (sextets[2] >> 2)));
        bytes.push_back (static_cast<std::uint8_t> (((sextets[2] & 3) << 6) | sextets[3]));
    }

    return bytes;
}

} // namespace Persistence
