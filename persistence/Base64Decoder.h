#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Persistence
{

/** Decodes base64 text handed over in pieces of any length, into one buffer:
    the result is exactly base64Decode of the whole text (empty for malformed
    text), without the text ever being held. The document reader feeds it the
    characters of a wave's data as the parser delivers them. */
class Base64Decoder
{
public:
    /** Room for the bytes the text is expected to give (only a hint). */
    void reserve (std::size_t bytes);

    /** The next characters of the text; throws std::bad_alloc. */
    void append (const char* text, std::size_t length);

    /** The bytes of the whole text, or none when it is malformed; the decoder
        is then empty again. */
    std::vector<std::uint8_t> finish();

private:
    using Group = std::array<unsigned char, 4>;

    /** Decodes a group known not to be the last one. */
    void decodeInnerGroup (const Group& group);
    /** Takes a complete group: the one held before it was not the last. */
    void takeGroup (const Group& group);

    std::vector<std::uint8_t> bytes;
    Group partial {};
    std::size_t partialCount = 0;
    // The last complete group is held back: only at the end is it known to be
    // the last one, which alone may carry "=".
    Group held {};
    bool holding = false;
    std::size_t length = 0;
    bool failed = false;
};

} // namespace Persistence
