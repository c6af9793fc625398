#pragma once

#include <string>

/** Names of MIDI notes as the zone sections show them, free of any toolkit. */
namespace SamplerGUI::NoteNames
{

/** The pitch class of a note: "C", "C#", … "B". */
std::string pitchClass (int note);
/** Pitch class, padding and octave (note / 12 - 2): "C -2", "C#-2", "C  3".
    Every name with a one-digit octave is four characters long. */
std::string withOctave (int note);

} // namespace SamplerGUI::NoteNames
