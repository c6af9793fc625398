#include "gui/framework/ValueTextParser.h"

#include <gtest/gtest.h>

#include <optional>

using SamplerGUI::ValueTextParser;
using Unit = ValueTextParser::Unit;

namespace
{
    struct TextCase
    {
        const char* text;
        Unit unit;
        std::optional<double> value;   // nothing: the text is refused and the control keeps its value
    };

    const TextCase textCases[] = {
        // A number alone is in the field's unit; units of the same kind convert.
        { "250ms", Unit::seconds, 0.25 },
        { "2.5 s", Unit::seconds, 2.5 },
        { "2,5s", Unit::seconds, 2.5 },
        { " 0.75 ", Unit::seconds, 0.75 },
        { "1.2kHz", Unit::hertz, 1200.0 },
        { "440 hz", Unit::hertz, 440.0 },
        { "16000", Unit::hertz, 16000.0 },
        { "-6dB", Unit::decibels, -6.0 },
        { "+3.5 DB", Unit::decibels, 3.5 },
        { "35%", Unit::percent, 35.0 },
        { "-12 cts", Unit::cents, -12.0 },
        { "7.5st", Unit::semitones, 7.5 },
        { "-0.08oct", Unit::octaves, -0.08 },
        { "2b", Unit::beats, 2.0 },
        { ".5", Unit::plain, 0.5 },
        // Notes on the editor's numbering: C 3 is 60, C-2 is 0, G 8 is 127.
        { "C3", Unit::note, 60.0 },
        { "C#3", Unit::note, 61.0 },
        { "db3", Unit::note, 61.0 },
        { "Bb-2", Unit::note, 10.0 },
        { "c-2", Unit::note, 0.0 },
        { "G8", Unit::note, 127.0 },
        { "b 3", Unit::note, 71.0 },
        { "64", Unit::note, 64.0 },
        // Refused: no number, another kind of unit, junk after the unit, notes off the keyboard.
        { "", Unit::seconds, std::nullopt },
        { "fast", Unit::seconds, std::nullopt },
        { "250Hz", Unit::seconds, std::nullopt },
        { "2.5 s x", Unit::seconds, std::nullopt },
        { "-6dB", Unit::hertz, std::nullopt },
        { "5 %", Unit::plain, std::nullopt },
        { "-", Unit::decibels, std::nullopt },
        { ".", Unit::percent, std::nullopt },
        { "1e400", Unit::plain, std::nullopt },
        { "H3", Unit::note, std::nullopt },
        { "C", Unit::note, std::nullopt },
        { "G#8", Unit::note, std::nullopt },
        { "C-3", Unit::note, std::nullopt },
        { "C3st", Unit::note, std::nullopt },
    };
}

TEST (ValueTextParserTest, TypedTextsReadInTheFieldsUnitOrAsNothing)
{
    for (const auto& c : textCases)
    {
        SCOPED_TRACE (c.text);
        const auto value = ValueTextParser::parse (c.text, c.unit);
        ASSERT_EQ (value.has_value(), c.value.has_value());
        if (c.value)
            EXPECT_NEAR (*value, *c.value, 1e-12);
    }
}

TEST (ValueTextParserTest, ShownTextsReadBackAndSuffixesNameTheirUnits)
{
    const struct
    {
        double value;
        Unit unit;
        const char* text;
    } shown[] = {
        { 0.25, Unit::seconds, "250 ms" }, { 2.5, Unit::seconds, "2.50 s" }, { 440.0, Unit::hertz, "440 Hz" },
        { 1200.0, Unit::hertz, "1.20 kHz" }, { 35.0, Unit::percent, "35 %" }, { -6.0, Unit::decibels, "-6.0 dB" },
    };
    for (const auto& s : shown)
    {
        EXPECT_EQ (ValueTextParser::format (s.value, s.unit), s.text);
        EXPECT_NEAR (ValueTextParser::parse (s.text, s.unit).value_or (-1.0), s.value, 1e-9) << s.text;
    }
    EXPECT_EQ (ValueTextParser::unitOfSuffix ("Hz"), Unit::hertz);
    EXPECT_EQ (ValueTextParser::unitOfSuffix ("s"), Unit::seconds);
    EXPECT_EQ (ValueTextParser::unitOfSuffix ("b"), Unit::beats);
    EXPECT_EQ (ValueTextParser::unitOfSuffix ("cts"), Unit::cents);
    EXPECT_EQ (ValueTextParser::unitOfSuffix ("st"), Unit::semitones);
    EXPECT_EQ (ValueTextParser::unitOfSuffix (""), Unit::plain);
    EXPECT_EQ (ValueTextParser::unitOfSuffix ("steps"), Unit::plain);
}
