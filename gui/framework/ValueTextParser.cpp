#include "gui/framework/ValueTextParser.h"

#include <cmath>

namespace SamplerGUI
{

namespace
{
    using Unit = ValueTextParser::Unit;

    /** A unit word and the factor it carries into its kind's field unit. */
    struct UnitWord
    {
        const char* word;
        Unit unit;
        double factor;
    };

    const UnitWord unitWords[] = {
        { "ms", Unit::seconds, 0.001 },   { "s", Unit::seconds, 1.0 },     { "sec", Unit::seconds, 1.0 },
        { "khz", Unit::hertz, 1000.0 },   { "hz", Unit::hertz, 1.0 },      { "db", Unit::decibels, 1.0 },
        { "%", Unit::percent, 1.0 },      { "ct", Unit::cents, 1.0 },      { "cts", Unit::cents, 1.0 },
        { "cents", Unit::cents, 1.0 },    { "st", Unit::semitones, 1.0 },  { "oct", Unit::octaves, 1.0 },
        { "b", Unit::beats, 1.0 },        { "beats", Unit::beats, 1.0 },
    };

    /** Splits "−6.5 dB" into the number and the rest; nothing when it does not start with a number. */
    std::optional<std::pair<double, juce::String>> splitNumber (const juce::String& text)
    {
        const auto s = text.removeCharacters (" \t").toLowerCase().replace (",", ".");
        int i = 0;
        if (s[i] == '+' || s[i] == '-')
            ++i;
        int digits = 0;
        while (juce::CharacterFunctions::isDigit (s[i]))
            ++i, ++digits;
        if (s[i] == '.')
        {
            ++i;
            while (juce::CharacterFunctions::isDigit (s[i]))
                ++i, ++digits;
        }
        if (digits == 0)
            return std::nullopt;
        const double value = s.substring (0, i).getDoubleValue();
        if (! std::isfinite (value))
            return std::nullopt;
        return std::make_pair (value, s.substring (i));
    }
}

std::optional<int> ValueTextParser::parseNote (const juce::String& text)
{
    const auto s = text.removeCharacters (" \t").toLowerCase();
    static const int pitchClasses[] = { 9, 11, 0, 2, 4, 5, 7 };   // a b c d e f g
    if (s.isEmpty() || s[0] < 'a' || s[0] > 'g')
        return std::nullopt;
    int pitch = pitchClasses[s[0] - 'a'];
    int i = 1;
    if (s[i] == '#')
        ++pitch, ++i;
    else if (s[i] == 'b' && s.length() > 2)   // "b" alone is the note B without octave: refused below
        --pitch, ++i;
    const auto octaveText = s.substring (i);
    const auto octaveDigits = octaveText.startsWithChar ('-') ? octaveText.substring (1) : octaveText;
    if (octaveDigits.isEmpty() || ! octaveDigits.containsOnly ("0123456789") || octaveDigits.length() > 2)
        return std::nullopt;
    const int note = (octaveText.getIntValue() + 2) * 12 + pitch;   // C-2 is note 0
    if (note < 0 || note > 127)
        return std::nullopt;
    return note;
}

std::optional<double> ValueTextParser::parse (const juce::String& text, Unit unit)
{
    if (unit == Unit::note)
        if (const auto note = parseNote (text))
            return static_cast<double> (*note);

    const auto split = splitNumber (text);
    if (! split)
        return std::nullopt;
    const auto [number, rest] = *split;
    if (rest.isEmpty())
        return number;
    if (unit == Unit::note || unit == Unit::plain)
        return std::nullopt;
    for (const auto& word : unitWords)
        if (rest == word.word)
            return word.unit == unit ? std::optional<double> (number * word.factor) : std::nullopt;
    return std::nullopt;
}

ValueTextParser::Unit ValueTextParser::unitOfSuffix (const juce::String& suffix)
{
    const auto s = suffix.removeCharacters (" \t").toLowerCase();
    for (const auto& word : unitWords)
        if (s == word.word)
            return word.unit;
    return Unit::plain;
}

juce::String ValueTextParser::format (double value, Unit unit)
{
    switch (unit)
    {
        case Unit::seconds:
            return std::abs (value) < 1.0 ? juce::String (juce::roundToInt (value * 1000.0)) + " ms"
                                          : juce::String (value, 2) + " s";
        case Unit::hertz:
            return std::abs (value) < 1000.0 ? juce::String (juce::roundToInt (value)) + " Hz"
                                             : juce::String (value / 1000.0, 2) + " kHz";
        case Unit::percent:   return juce::String (juce::roundToInt (value)) + " %";
        case Unit::decibels:  return juce::String (value, 1) + " dB";
        case Unit::cents:     return juce::String (juce::roundToInt (value)) + " cts";
        case Unit::semitones: return juce::String (value, 1) + " st";
        case Unit::octaves:   return juce::String (value, 2) + " oct";
        case Unit::beats:     return juce::String (value, 1) + " b";
        case Unit::note:
        case Unit::plain:
        default:              return juce::String (value, 2);
    }
}

} // namespace SamplerGUI
