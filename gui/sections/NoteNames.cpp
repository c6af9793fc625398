#include "gui/sections/NoteNames.h"

#include <array>

namespace SamplerGUI::NoteNames
{

std::string pitchClass (int note)
{
    static const std::array<const char*, 12> names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return names[static_cast<std::size_t> (((note % 12) + 12) % 12)];
}

std::string withOctave (int note)
{
    const int octave = note / 12 - 2;
    auto name = pitchClass (note);
    const bool sharp = name.size() > 1;
    if (octave >= 0)
        name += ' ';
    if (! sharp)
        name += ' ';
    return name + std::to_string (octave);
}

} // namespace SamplerGUI::NoteNames
