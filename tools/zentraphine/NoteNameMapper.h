#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ZentraphineTool
{

/** Finds the root key a sample's file name announces, and spreads zones with
    known roots over the keyboard.

    Names use the editor's octave numbering by default, in which note 60 is C3
    (so C-2 is 0 and G8 is 127); the other common numbering, in which note 60
    is C4 (C-1 is 0, G9 is 127), can be chosen instead. A name can carry a note name — a letter A to G, an
    optional '#' or 'b', an octave from -2 to 8, e.g. "Piano_C#3", "bass Eb1" —
    or a plain MIDI number from 0 to 127, e.g. "kick-36". The note must stand
    apart from the rest of the name: "Piano2" has no note, "Strings_A2" has.
    When a name has both, the note name wins; of several, the last one does
    ("Piano2_C3" is C3). */
class NoteNameMapper
{
public:
    struct KeyRange
    {
        std::int32_t low;
        std::int32_t high;
        bool operator== (const KeyRange&) const = default;
    };

    /** Which octave number note 60 (middle C) carries. */
    enum class MiddleC
    {
        C3,   // the editor's numbering
        C4
    };

    static constexpr std::int32_t lowestKey = 0;
    static constexpr std::int32_t highestKey = 127;

    /** What a file stem says about notes: the one it announces, as it is
        written there, the other notes it holds, and notes past the keyboard. */
    struct NameScan
    {
        std::optional<std::int32_t> note;
        std::string taken;                     // the text of the note taken ("C4", "36")
        std::vector<std::string> passedOver;   // other notes of the kind taken (names or numbers), in order
        std::vector<std::string> offKeyboard;  // note names or numbers past 0 … 127, in order
    };

    static NameScan scanName (const std::string& stem, MiddleC middleC = MiddleC::C3);

    /** The note a file stem announces, if any. */
    static std::optional<std::int32_t> noteFromName (const std::string& stem, MiddleC middleC = MiddleC::C3);

    /** Key ranges for zones with these roots: each root gets the keys nearer
        to it than to its neighbours (a key halfway between goes to the lower
        root), the lowest root reaches down to key 0 and the highest up to 127.
        Zones with the same root share one range. */
    static std::vector<KeyRange> splitKeyboard (const std::vector<std::int32_t>& roots);

    /** "C3" for 60, "C#-2" for 1: the editor's names (with C4: "C4", "C#-1"). */
    static std::string noteName (std::int32_t note, MiddleC middleC = MiddleC::C3);

    /** "C3" or "C4". */
    static const char* middleCName (MiddleC middleC) noexcept;
};

} // namespace ZentraphineTool
