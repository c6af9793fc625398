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

/** One new zone per readable file, in order, on consecutive keys from firstNote,
    named after the file's stem and placed on the layer. Unreadable files are
    skipped without using a key. */
std::vector<std::unique_ptr<SamplerEngine::Zone>> makeZones (const juce::StringArray& paths, std::int32_t firstNote, std::int32_t layer);

} // namespace SamplerGUI::DroppedFiles
