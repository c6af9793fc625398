#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace SamplerEngine
{
class Zone;
}

/** Files dropped onto the zone map: which drags it takes, and the zones the
    readable ones make. Reading touches no engine state and holds no lock. */
namespace SamplerGUI::DroppedFiles
{

/** Every path ends in ".wav", in any letter case; one other file refuses the whole drag. */
bool areAllWavFiles (const juce::StringArray& paths);
/** A single instrument made elsewhere (.sfz, .sf2, .sf3): imported into the part it is dropped on. */
bool isInstrumentDrop (const juce::StringArray& paths);
/** WAV files, or one instrument. */
bool isTakenDrop (const juce::StringArray& paths);
/** Why a drag that is not taken is refused, naming a file it cannot take. */
juce::String refusal (const juce::StringArray& paths);

/** What a drop of WAV files made: one zone per readable file on consecutive
    keys, as far as key 127 goes. */
struct Placement
{
    std::vector<std::unique_ptr<SamplerEngine::Zone>> zones;
    /** The files that were not WAV files the engine reads (their names), in drop order. */
    juce::StringArray unreadable;
    /** Files not even read: the keys had run out above them. */
    int leftOut = 0;
};

/** One new zone per readable file, in order, on consecutive keys from firstNote,
    named after the file's stem and placed on the layer. Unreadable files are
    skipped without using a key; once key 127 has a zone the files after it are
    left out, unread. */
Placement makeZones (const juce::StringArray& paths, std::int32_t firstNote, std::int32_t layer);

/** What the user is told about a drop: the files skipped and those left out
    past key 127; empty when every file became a zone. */
juce::String describe (const Placement& placement, std::int32_t firstNote);

} // namespace SamplerGUI::DroppedFiles
