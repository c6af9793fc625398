#include "persistence/Base64Decoder.h"

#include <algorithm>
#include <utility>

namespace Persistence
{

namespace
{
    constexpr int notInAlphabet = -1;

    constexpr std::array<int, 256> makeDecodeTable()
    {
        constexpr const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::array<int, 256> table {};
        for (auto& entry : table)
            entry = notInAlphabet;
        for (int i = 0; i < 64; ++i)
            table[static_cast<unsigned char> (alphabet[i])] = i;
        return table;
    }

    constexpr auto decodeTable = makeDecodeTable();

    /** Three bytes from four alphabet characters; false (nothing written) when one is not. */
    inline bool decodeGroup (const unsigned char* in, std::uint8_t* out) noexcept
    {
        const int s0 = decodeTable[in[0]], s1 = decodeTable[in[1]], s2 = decodeTable[in[2]], s3 = decodeTable[in[3]];
        if ((s0 | s1 | s2 | s3) < 0)
            return false;
        out[0] = static_cast<std::uint8_t> ((s0 << 2) | (s1 >> 4));
        out[1] = static_cast<std::uint8_t> (((s1 & 15) << 4) | (s2 >> 2));
        out[2] = static_cast<std::uint8_t> (((s2 & 3) << 6) | s3);
        return true;
    }
}

void Base64Decoder::reserve (std::size_t count)
{
    bytes.reserve (count);
}

void Base64Decoder::decodeInnerGroup (const Group& group)
{
    const auto size = bytes.size();
    bytes.resize (size + 3);
    if (! decodeGroup (group.data(), bytes.data() + size))
        failed = true;
}

void Base64Decoder::takeGroup (const Group& group)
{
    if (holding)
        decodeInnerGroup (held);
    held = group;
    holding = true;
}

void Base64Decoder::append (const char* text, std::size_t count)
{
    length += count;
    if (failed || count == 0)
        return;

    const auto* in = reinterpret_cast<const unsigned char*> (text);
    const auto* const end = in + count;

    while (partialCount > 0 && in < end)
    {
        partial[partialCount++] = *in++;
        if (partialCount == 4)
        {
            partialCount = 0;
            takeGroup (partial);
        }
    }
    if (failed)
        return;   // the text is refused already: nothing more is kept (and the rest may be longer than a group)

    if (const auto groups = static_cast<std::size_t> (end - in) / 4; groups > 0 && ! failed)
    {
        // More text follows the group held so far, and every group of this
        // piece but its last: those are decoded in one run, straight into the
        // buffer.
        if (holding)
            decodeInnerGroup (held);

        auto size = bytes.size();
        bytes.resize (size + 3 * (groups - 1));
        auto* out = bytes.data() + size;
        for (std::size_t group = 1; group < groups; ++group, in += 4, out += 3)
            if (! decodeGroup (in, out))
            {
                failed = true;
                return;
            }

        std::copy (in, in + 4, held.begin());
        holding = true;
        in += 4;
    }

    while (in < end)
        partial[partialCount++] = *in++;
}

std::vector<std::uint8_t> Base64Decoder::finish()
{
    auto result = std::exchange (bytes, {});
    const bool wellFormed = ! failed && length > 0 && length % 4 == 0 && holding;
    partialCount = 0;
    holding = false;
    length = 0;
    failed = false;
    if (! wellFormed)
        return {};

    // The last group, as base64Decode reads it: "=" is allowed as its last
    // character ("xyz=": two bytes) or as its third ("xy=?": one byte, the
    // fourth is not looked at).
    const int s0 = decodeTable[held[0]], s1 = decodeTable[held[1]];
    if ((s0 | s1) < 0)
        return {};
    result.push_back (static_cast<std::uint8_t> ((s0 << 2) | (s1 >> 4)));

    if (held[2] != '=')
    {
        const int s2 = decodeTable[held[2]];
        if (s2 < 0)
            return {};
        result.push_back (static_cast<std::uint8_t> (((s1 & 15) << 4) | (s2 >> 2)));

        if (held[3] != '=')
        {
            const int s3 = decodeTable[held[3]];
            if (s3 < 0)
                return {};
            result.push_back (static_cast<std::uint8_t> (((s2 & 3) << 6) | s3));
        }
    }
    return result;
}

} // namespace Persistence
