#include "gui/keyboard/KeyGeometry.h"

#include <algorithm>
#include <array>

namespace SamplerGUI::KeyGeometry
{

namespace
{
    constexpr std::array<int, 12> positionInOctave { 0, 2, 3, 6, 7, 10, 12, 13, 16, 17, 20, 21 };
    constexpr std::array<int, 12> sizeInOctave { 3, 2, 4, 2, 3, 3, 2, 4, 2, 4, 2, 3 };
    constexpr std::array<const char*, 12> names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    constexpr int quarterUnitsPerOctave = 24;
    constexpr int blackKeySize = 2;
    constexpr int topQuarterUnits = 257;   // one above the top of note 127's key

    std::size_t pitchClass (int note) noexcept { return static_cast<std::size_t> (((note % 12) + 12) % 12); }

    bool isWhite (int note) noexcept { return note < 0 || ! isBlackKey (note); }
}

bool isBlackKey (int note) noexcept
{
    return sizeInOctave[pitchClass (note)] == blackKeySize;
}

int keyPosition (int note) noexcept
{
    return quarterUnitsPerOctave * (note / 12) + positionInOctave[pitchClass (note)];
}

std::string noteName (int note)
{
    return names[pitchClass (note)];
}

std::string octaveLabel (int note)
{
    return std::to_string (note / 12 - 2) + " ";
}

Box keyRect (const KeyLayout& layout, int note) noexcept
{
    const int low = layout.lowestNote;
    const int quarters = quarterUnitsPerOctave * (note / 12 - low / 12) + positionInOctave[pitchClass (note)] - positionInOctave[pitchClass (low)];
    int bottom = layout.height - layout.keyUnit * quarters / 4;
    if (! isBlackKey (low) && isBlackKey (low + 11))
        bottom += layout.keyUnit / 4;   // the lowest white key's strip under the missing black key lies below

    const int height = layout.keyUnit * sizeInOctave[pitchClass (note)] / 4;
    const int width = isBlackKey (note) ? 2 * layout.keyWidth / 4 : layout.keyWidth;
    return { 0, bottom - height, width, height };
}

int noteAt (const KeyLayout& layout, int x, int y) noexcept
{
    for (const bool black : { true, false })
        for (int note = std::max (layout.lowestNote, 0); note < numNotes; ++note)
            if (isBlackKey (note) == black && keyRect (layout, note).contains (x, y))
                return note;
    return -1;
}

int maxLowestNote (const KeyLayout& layout) noexcept
{
    const int unit = layout.keyUnit;
    const int low = keyPosition (layout.lowestNote);
    for (int note = 0; note <= numNotes; ++note)
        if (layout.height >= unit * (topQuarterUnits - low) / 4 - unit * (keyPosition (note) - low) / 4)
            return note;
    return 0;
}

int scrolledLowestNote (int lowestNote, float wheelDelta, int maxLowest) noexcept
{
    int note = lowestNote;
    if (wheelDelta > 0.0f)
        do { ++note; } while (! isWhite (note));
    else if (wheelDelta < 0.0f)
        do { --note; } while (! isWhite (note));
    return note >= 0 && note <= maxLowest ? note : lowestNote;
}

} // namespace SamplerGUI::KeyGeometry
