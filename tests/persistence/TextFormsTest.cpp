#include "persistence/ParseError.h"
#include "persistence/TextForms.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace Persistence;

TEST (TextForms, FirstTokenTrimsAndCutsAtTheFirstWhitespace)
{
    const struct { const char* text; const char* token; } cases[] = {
        { "\t true \r\n", "true" },
        { "  LowPass\n", "LowPass" },
        { "Random +", "Random" },
        { "Random+-", "Random+-" },
        { " \t\r\n", "" },
        { "", "" },
        { "\vx", "\vx" },   // vertical tab is not in the whitespace set
    };

    for (const auto& c : cases)
        EXPECT_EQ (firstToken (c.text), c.token) << c.text;
}

TEST (TextForms, LowerCasingChangesOnlyAsciiLettersWhateverTheLocale)
{
    EXPECT_EQ (toLower ("HighPass"), "highpass");
    EXPECT_EQ (toLower ("+-->+ X^2 \xC9"), "+-->+ x^2 \xC9");
    EXPECT_EQ (toLower (std::string ("A\0B", 3)), std::string ("a\0b", 3));

    EXPECT_TRUE (parseLenientFlag (" TRUE \n"));
    EXPECT_TRUE (parseLenientFlag ("True"));
    EXPECT_FALSE (parseLenientFlag ("truex"));
    EXPECT_FALSE (parseLenientFlag (""));
    EXPECT_FALSE (parseStrictFlag ("True"));
    EXPECT_TRUE (parseStrictFlag ("true"));
}

TEST (TextForms, SplitKeepsNonEmptyPiecesAndJoinPutsSeparatorsBetween)
{
    using Pieces = std::vector<std::string>;
    const struct { const char* text; const char* delimiter; Pieces pieces; } cases[] = {
        { "1.00,,-1.00,", ",", { "1.00", "-1.00" } },
        { "0.50,-0.25,1.00", ",", { "0.50", "-0.25", "1.00" } },
        { "", ",", {} },
        { ",", ",", {} },
        { "a::b:c", "::", { "a", "b:c" } },
        { "abc", "", { "abc" } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (split (c.text, c.delimiter), c.pieces) << c.text;

    EXPECT_EQ (join ({ "1.00", "-1.00", "0.50" }, ","), "1.00,-1.00,0.50");
    EXPECT_EQ (join ({ "x" }, ", "), "x");
    EXPECT_EQ (join ({}, ","), "");
    EXPECT_EQ (join ({ "", "" }, ","), ",");
}

TEST (TextForms, ShortestRealIsPlainUnlessExponentIsStrictlyShorter)
{
    EXPECT_EQ (shortestReal (0.1f), "0.1");
    EXPECT_EQ (shortestReal (static_cast<double> (0.1f)), "0.10000000149011612");
    EXPECT_EQ (shortestReal (0.0001f), "1e-04");
    EXPECT_EQ (shortestReal (100000.0), "1e+05");
    EXPECT_EQ (shortestReal (1000.0), "1000");
    EXPECT_EQ (shortestReal (10000.0), "10000");
    EXPECT_EQ (shortestReal (100.0f), "100");
    EXPECT_EQ (shortestReal (0.5), "0.5");
    EXPECT_EQ (shortestReal (2.0f), "2");
    EXPECT_EQ (shortestReal (-0.25), "-0.25");
    EXPECT_EQ (shortestReal (0.0), "0");
}

TEST (TextForms, ShortestRealReadsBackToTheSameValue)
{
    const float floats[] = { 0.1f, 1.0f / 3.0f, -123.456f, std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::min(), 1.0e-40f /* subnormal */, 0.0f };
    for (const auto value : floats)
        EXPECT_EQ (parseFloat (shortestReal (value)), value) << shortestReal (value);

    const double doubles[] = { 0.1, 1.0 / 3.0, -1.0e300, std::numeric_limits<double>::max(), 4.9e-324 };
    for (const auto value : doubles)
        EXPECT_EQ (parseDouble (shortestReal (value)), value) << shortestReal (value);
}

TEST (TextForms, TwoDecimalRealAndIntegerForms)
{
    const struct { double value; const char* text; } cases[] = {
        { 4.0, "4.00" }, { -1.0, "-1.00" }, { 0.5, "0.50" }, { 2.675, "2.67" } /* 2.67499… in binary */,
        { 0.005, "0.01" }, { 0.125, "0.12" } /* exact tie, to even */, { 1.0e20, "100000000000000000000.00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (twoDecimalReal (c.value), c.text) << c.value;

    EXPECT_EQ (integerText (std::numeric_limits<std::int32_t>::min()), "-2147483648");
    EXPECT_EQ (integerText (127), "127");
    EXPECT_EQ (unsignedText (4294967295u), "4294967295");
    EXPECT_EQ (unsignedText (std::uint64_t { 1 } << 40), "1099511627776");
    EXPECT_EQ (flagText (true), "true");
    EXPECT_EQ (flagText (false), "false");
}

TEST (TextForms, NumbersAreReadFromTheLongestLeadingPrefix)
{
    EXPECT_EQ (parseFloat ("  12abc"), 12.0f);
    EXPECT_EQ (parseFloat ("\n+1.5e1x"), 15.0f);
    EXPECT_EQ (parseFloat ("0.1"), 0.1f);
    EXPECT_EQ (parseFloat (std::string_view ("12345", 2)), 12.0f);   // stops at the view's end
    EXPECT_EQ (parseFloat ("1e-50"), 0.0f);                          // underflow is not a failure
    EXPECT_EQ (parseDouble ("0.1"), 0.1);

    EXPECT_EQ (parseInt (" -42x"), -42);
    EXPECT_EQ (parseInt ("+7"), 7);
    EXPECT_EQ (parseInt ("2147483647"), 2147483647);
    EXPECT_EQ (parseInt ("-2147483648"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ (parseInt ("0003.9"), 3);
    EXPECT_EQ (parseInt (std::string_view ("12345", 3)), 123);
    EXPECT_EQ (parseUnsigned ("\t4294967295 "), 4294967295u);
    EXPECT_EQ (parseUnsigned ("12abc"), 12u);
}

TEST (TextForms, NumbersWithoutDigitsOrOutOfRangeThrow)
{
    const struct { const char* what; std::function<void()> read; } cases[] = {
        { "float abc", [] { parseFloat ("abc"); } },
        { "float empty", [] { parseFloat (""); } },
        { "float blanks", [] { parseFloat ("  "); } },
        { "float 1e999", [] { parseFloat ("1e999"); } },
        { "float 1e39", [] { parseFloat ("1e39"); } },
        { "double 1e999", [] { parseDouble ("-1e999"); } },
        { "double sign only", [] { parseDouble ("-"); } },
        // Not finite: no setting can hold them.
        { "float nan", [] { parseFloat ("nan"); } },
        { "float -NaN(1)", [] { parseFloat (" -NaN(1)"); } },
        { "float inf", [] { parseFloat ("inf"); } },
        { "float +INFINITY", [] { parseFloat ("+INFINITY"); } },
        { "double -inf", [] { parseDouble ("-inf"); } },
        { "double NAN", [] { parseDouble ("NAN"); } },
        { "double Inf", [] { parseDouble ("Inf"); } },
        { "int abc", [] { parseInt ("abc"); } },
        { "int empty", [] { parseInt (""); } },
        { "int blanks", [] { parseInt ("  "); } },
        { "int sign only", [] { parseInt ("- 1"); } },
        { "int 99999999999", [] { parseInt ("99999999999"); } },
        { "int 2147483648", [] { parseInt ("2147483648"); } },
        { "int -2147483649", [] { parseInt ("-2147483649"); } },
        { "unsigned -1", [] { parseUnsigned ("-1"); } },
        { "unsigned 4294967296", [] { parseUnsigned ("4294967296"); } },
        { "unsigned 99999999999", [] { parseUnsigned ("99999999999"); } },
        { "unsigned empty", [] { parseUnsigned (""); } },
    };

    for (const auto& c : cases)
        EXPECT_THROW (c.read(), ParseError) << c.what;
}

TEST (TextForms, ReadingAndWritingIgnoreTheNumericLocale)
{
    const std::string previous = std::setlocale (LC_NUMERIC, nullptr);
    for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8" })
        if (std::setlocale (LC_NUMERIC, name) != nullptr)
            break;

    const auto readFloat = parseFloat ("0.5");
    const auto readDouble = parseDouble ("0.25x");
    const auto written = shortestReal (0.5);
    const auto writtenTwoDecimals = twoDecimalReal (1.5);
    std::setlocale (LC_NUMERIC, previous.c_str());

    EXPECT_EQ (readFloat, 0.5f);
    EXPECT_EQ (readDouble, 0.25);
    EXPECT_EQ (written, "0.5");
    EXPECT_EQ (writtenTwoDecimals, "1.50");
}
