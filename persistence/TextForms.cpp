#include "persistence/TextForms.h"

#include "persistence/ParseError.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <stdlib.h>

namespace Persistence
{

namespace
{
    constexpr std::string_view whitespace = "\r\n\t ";

    // The C library's own whitespace, which its number conversions skip.
    bool isNumberSpace (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

    // A "C" locale object made once, so that number reading ignores whatever
    // LC_NUMERIC the host has set (a decimal comma would stop "0.5" at "0").
    locale_t cLocale()
    {
        static const locale_t locale = newlocale (LC_ALL_MASK, "C", static_cast<locale_t> (nullptr));
        return locale;
    }

    template <typename Number>
    std::string shortestText (Number value)
    {
        char buffer[64];
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
        return std::string (buffer, result.ptr);
    }

    template <typename Real>
    Real convertReal (const char* start, char** end, locale_t locale);

    // newlocale ("C") does not fail in practice; were it ever to, the plain
    // conversions are still right under the default locale.
    template <>
    float convertReal<float> (const char* start, char** end, locale_t locale)
    {
        return locale != nullptr ? strtof_l (start, end, locale) : std::strtof (start, end);
    }

    template <>
    double convertReal<double> (const char* start, char** end, locale_t locale)
    {
        return locale != nullptr ? strtod_l (start, end, locale) : std::strtod (start, end);
    }

    // Overflow fails; underflow does not: a tiny (subnormal) value the writer
    // put down must read back, or the document it is in would be lost.
    // "nan" and "inf" in any case or sign are not numbers a setting can hold:
    // they fail like any text without a number.
    template <typename Real>
    Real parseReal (std::string_view text)
    {
        const std::string terminated (text);
        char* end = nullptr;
        errno = 0;
        const auto value = convertReal<Real> (terminated.c_str(), &end, cLocale());

        if (end == terminated.c_str())
            throw ParseError ("\"" + terminated.substr (0, 32) + "\" is not a number");
        if (errno == ERANGE && std::isinf (value))
            throw ParseError ("\"" + terminated.substr (0, 32) + "\" is out of range");
        if (! std::isfinite (value))
            throw ParseError ("\"" + terminated.substr (0, 32) + "\" is not a finite number");

        return value;
    }

    struct DecimalDigits
    {
        bool negative = false;
        std::string_view digits;
    };

    DecimalDigits leadingDecimal (std::string_view text)
    {
        std::size_t position = 0;
        while (position < text.size() && isNumberSpace (text[position]))
            ++position;

        DecimalDigits result;
        if (position < text.size() && (text[position] == '+' || text[position] == '-'))
            result.negative = text[position++] == '-';

        const auto firstDigit = position;
        while (position < text.size() && text[position] >= '0' && text[position] <= '9')
            ++position;

        result.digits = text.substr (firstDigit, position - firstDigit);
        if (result.digits.empty())
            throw ParseError ("\"" + std::string (text.substr (0, 32)) + "\" is not a number");
        return result;
    }

    std::uint64_t magnitudeUpTo (std::string_view digits, std::uint64_t limit)
    {
        std::uint64_t magnitude = 0;
        for (const auto digit : digits)
        {
            magnitude = magnitude * 10 + static_cast<std::uint64_t> (digit - '0');
            if (magnitude > limit)
                throw ParseError ("\"" + std::string (digits.substr (0, 32)) + "\" is out of range");
        }
        return magnitude;
    }
}

std::string shortestReal (float value) { return shortestText (value); }
std::string shortestReal (double value) { return shortestText (value); }

std::string twoDecimalReal (double value)
{
    // Room for the largest double in plain notation (309 digits) and the decimals.
    char buffer[400];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, 2);
    return std::string (buffer, result.ptr);
}

std::string integerText (std::int32_t value) { return shortestText (value); }
std::string unsignedText (std::uint64_t value) { return shortestText (value); }

float parseFloat (std::string_view text) { return parseReal<float> (text); }
double parseDouble (std::string_view text) { return parseReal<double> (text); }

std::int32_t parseInt (std::string_view text)
{
    const auto number = leadingDecimal (text);
    constexpr auto largest = static_cast<std::uint64_t> (std::numeric_limits<std::int32_t>::max());
    const auto magnitude = magnitudeUpTo (number.digits, number.negative ? largest + 1 : largest);
    return number.negative ? static_cast<std::int32_t> (-static_cast<std::int64_t> (magnitude))
                           : static_cast<std::int32_t> (magnitude);
}

std::uint32_t parseUnsigned (std::string_view text)
{
    const auto number = leadingDecimal (text);
    if (number.negative)
        throw ParseError ("\"" + std::string (text.substr (0, 32)) + "\" is negative, and this number cannot be");
    return static_cast<std::uint32_t> (magnitudeUpTo (number.digits, std::numeric_limits<std::uint32_t>::max()));
}

std::string toLower (std::string_view text)
{
    // ASCII only, whatever LC_CTYPE says.
    std::string lower (text);
    for (auto& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char> (c - 'A' + 'a');
    return lower;
}

std::string firstToken (std::string_view text)
{
    const auto start = text.find_first_not_of (whitespace);
    if (start == std::string_view::npos)
        return {};

    const auto rest = text.substr (start);
    return std::string (rest.substr (0, rest.find_first_of (whitespace)));
}

std::vector<std::string> split (std::string_view text, std::string_view delimiter)
{
    std::vector<std::string> pieces;
    if (delimiter.empty())
    {
        // Nothing to cut at: the text is one piece.
        if (! text.empty())
            pieces.emplace_back (text);
        return pieces;
    }

    std::size_t start = 0;
    for (;;)
    {
        const auto found = text.find (delimiter, start);
        const auto piece = text.substr (start, found == std::string_view::npos ? std::string_view::npos : found - start);
        if (! piece.empty())
            pieces.emplace_back (piece);
        if (found == std::string_view::npos)
            return pieces;
        start = found + delimiter.size();
    }
}

std::string join (const std::vector<std::string>& pieces, std::string_view separator)
{
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i)
    {
        if (i > 0)
            joined += separator;
        joined += pieces[i];
    }
    return joined;
}

bool parseLenientFlag (std::string_view text)
{
    return toLower (firstToken (text)) == "true";
}

} // namespace Persistence
