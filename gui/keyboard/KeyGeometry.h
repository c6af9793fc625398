#pragma once

#include <string>

/** The play keyboard's geometry: a piano keyboard standing on its side, low
    notes at the bottom, in plain integer arithmetic (all divisions truncate
    toward zero). Key heights count in quarter-units: an octave is 24 of them,
    keyUnit pixels make four. */
namespace SamplerGUI::KeyGeometry
{

constexpr int numNotes = 128;

/** A rectangle in the keyboard's own coordinates. */
struct Box
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int bottom() const noexcept { return y + height; }
    bool contains (int px, int py) const noexcept { return x <= px && px < x + width && y <= py && py < y + height; }
    bool operator== (const Box&) const = default;
};

/** What places the keys: the section's height, the bottom note and the sizes. */
struct KeyLayout
{
    int height = 0;
    int lowestNote = 36;
    int keyUnit = 28;
    int keyWidth = 64;
};

bool isBlackKey (int note) noexcept;
/** Quarter-units from the bottom of note 0 to the bottom of the note's key. */
int keyPosition (int note) noexcept;
/** "C" … "B", without octave. */
std::string noteName (int note);
/** The label of a C key: its octave (note / 12 − 2) and a space. */
std::string octaveLabel (int note);

Box keyRect (const KeyLayout& layout, int note) noexcept;
/** The note whose key holds the point (black keys first), or −1. */
int noteAt (const KeyLayout& layout, int x, int y) noexcept;
/** The highest bottom note that still fills the height with keys. */
int maxLowestNote (const KeyLayout& layout) noexcept;
/** One wheel step: to the next white key up (delta > 0) or down (delta < 0);
    the bottom note stays when the step leaves 0 … maxLowest. */
int scrolledLowestNote (int lowestNote, float wheelDelta, int maxLowest) noexcept;

} // namespace SamplerGUI::KeyGeometry
