#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace SamplerGUI
{

/** Reads a value the user typed into a control, in the control's unit.

    A number alone is taken in the control's unit; a number followed by a
    unit of the same kind is converted ("250ms" into a seconds field gives
    0.25, "1.2kHz" into a hertz field 1200). Case and spaces do not matter.
    Notes are a name with an optional sharp or flat and an octave, on the
    editor's numbering (C 3 is note 60): "C#3", "db-1", or a plain note number.
    Anything else, or a unit of another kind, reads as nothing, and the
    control keeps its value. */
class ValueTextParser
{
public:
    enum class Unit
    {
        plain,       // a bare number
        seconds,     // s, ms
        hertz,       // Hz, kHz
        decibels,    // dB
        percent,     // %
        cents,       // ct, cts, cents
        semitones,   // st
        octaves,     // oct
        beats,       // b, beats
        note         // note names or numbers
    };

    static std::optional<double> parse (const juce::String& text, Unit unit);

    /** The value as the editor shows it in the unit, a text parse reads back:
        "250 ms" and "2.50 s", "440 Hz" and "1.20 kHz", "35 %", "-6.0 dB". */
    static juce::String format (double value, Unit unit);

    /** The unit a field's suffix names ("Hz", "s", "%", "st" …); plain for none or an unknown one. */
    static Unit unitOfSuffix (const juce::String& suffix);

    /** A note name ("C#3", "Eb-2") on the editor's numbering, or nothing. */
    static std::optional<int> parseNote (const juce::String& text);
};

} // namespace SamplerGUI
