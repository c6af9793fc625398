#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

namespace SamplerEngine
{
class Multi;
}

namespace ZentraphineTool
{

class MidiSong;

/** The tool's SoundFont 2 work: `zentraphine import` for a bank file (a
    program of one preset, or the list of presets) and the instrument a song
    plays from a bank (`render --soundfont`). */
struct SoundFontCommands
{
    /** A file the bank reader is for, by its name: .sf2 or .sf3. */
    static bool isSoundFontFile (const std::string& path);

    /** `import` with a bank file: the whole argument list, the subcommand's name first. */
    static void import (const juce::ArgumentList& arguments);

    /** The multi that plays the song from the bank: each channel's part holds
        the preset its first program change (with the bank select before it)
        names; channel 10 the drum bank 128; program 0 where the song gives
        none. Later program changes are counted in a warning on stderr. */
    static std::unique_ptr<SamplerEngine::Multi> multiForSong (const juce::File& bankFile, const MidiSong& song);

    static const char* importUsage;
    static const char* importHelp;
};

} // namespace ZentraphineTool
