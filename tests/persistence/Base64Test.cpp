#include "persistence/Base64.h"
#include "persistence/Base64Decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Persistence;

namespace
{
    std::vector<std::uint8_t> bytesOf (const std::string& text)
    {
        return { text.begin(), text.end() };
    }
}

TEST (Base64, EncodesGroupsAndPadsTheTail)
{
    const struct { const char* plain; const char* encoded; } cases[] = {
        { "", "" },
        { "a", "YQ==" },
        { "ab", "YWI=" },
        { "abc", "YWJj" },
        { "abcd", "YWJjZA==" },
        { "\xff\xfe\xfd", "//79" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (base64Encode (bytesOf (c.plain)), c.encoded) << c.plain;
}

TEST (Base64, DecodesWellFormedTextAndRejectsEverythingElse)
{
    const struct { const char* encoded; const char* plain; } cases[] = {
        { "YWJj", "abc" },
        { "YWI=", "ab" },
        { "YQ==", "a" },
        { "YWJjZA==", "abcd" },
        { "//79", "\xff\xfe\xfd" },
        { "YW=j", "a" },      // after a second-to-last "=" the last character is not looked at
        { "Y=Jj", "" },       // "=" anywhere else
        { "YQ==YWJj", "" },   // padding inside the text, not at its end
        { "====", "" },
        { "YWJ", "" },        // length not a multiple of four
        { "YWJjZ", "" },
        { "YW j", "" },       // character outside the alphabet
        { "YW-_", "" },       // the URL-safe alphabet is not this one
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (base64Decode (c.encoded), bytesOf (c.plain)) << c.encoded;
}

TEST (Base64, EveryByteValueRoundTripsWhateverTheTail)
{
    std::vector<std::uint8_t> all;
    for (int value = 0; value < 256; ++value)
        all.push_back (static_cast<std::uint8_t> (value));

    // 256, 255 and 254 bytes end in one, none and two leftover bytes.
    for (std::size_t count : { std::size_t { 256 }, std::size_t { 255 }, std::size_t { 254 } })
    {
        const std::vector<std::uint8_t> bytes (all.begin(), all.begin() + static_cast<std::ptrdiff_t> (count));
        const auto text = base64Encode (bytes);
        EXPECT_EQ (text.size(), (count + 2) / 3 * 4);
        EXPECT_EQ (base64Decode (text), bytes) << count;
    }
}

// Text handed over in pieces decodes exactly as the whole text does, wherever
// it is cut, malformed text included (a bad group early, then more than a
// group in the same piece, once ran past the decoder's own room).
TEST (Base64, TextInPiecesDecodesAsTheWholeTextWhereverItIsCut)
{
    const std::string texts[] = {
        "", "QUJD", "QUJDRA==", "QUJDREU=", "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=", "QU!DREVGR0hJSktM", "QUJD!EVGR0hJSktMTU5P",
        "QUJDRA=", "QUJDR===", "QUJ=REVG", "Q", "QU", "QUJ", "====", "QUJDREVGR0hJSktMTU5P\n",
        "QU!D" + std::string (160, 'A'),   // a bad group, then far more than a group
    };
    for (const auto& text : texts)
    {
        const auto whole = Persistence::base64Decode (text);
        for (std::size_t first = 0; first <= text.size(); ++first)
            for (std::size_t second = first; second <= text.size(); ++second)
            {
                Persistence::Base64Decoder decoder;
                decoder.append (text.data(), first);
                decoder.append (text.data() + first, second - first);
                decoder.append (text.data() + second, text.size() - second);
                EXPECT_EQ (decoder.finish(), whole) << text << " cut at " << first << " and " << second;
            }
    }
}
