#pragma once

#include "editor/EditorFixture.h"
#include "engine/model/Part.h"
#include "engine/wave/WaveFile.h"
#include "engine/zone/Zone.h"
#include "gui/keyboard/UISectionSamplerKeyboard.h"
#include "gui/zones/UIPageZones.h"

#include <cstring>
#include <memory>
#include <vector>

/** Zones put into the editor's current part and selected the way "Sel. All"
    does, so every section hears of them through the real refresh protocol. */
namespace TestSupport
{

inline std::vector<SamplerEngine::Zone*> addAndSelectAll (PluginEditor& editor, std::vector<std::unique_ptr<SamplerEngine::Zone>> zones)
{
    std::vector<SamplerEngine::Zone*> added;
    for (const auto& zone : zones)
        added.push_back (zone.get());
    editor.addZones (editor.getCurrentPart(), std::move (zones));
    editor.getZonesPage()->getSamplerKeyboard().selectZonesOfLayer (-1);
    return added;
}

inline SamplerEngine::Zone* addAndSelect (PluginEditor& editor, std::unique_ptr<SamplerEngine::Zone> zone)
{
    std::vector<std::unique_ptr<SamplerEngine::Zone>> zones;
    zones.push_back (std::move (zone));
    return addAndSelectAll (editor, std::move (zones)).front();
}

/** A 16-bit wave whose every sample holds the same value. */
inline std::unique_ptr<SamplerEngine::WaveFile> flatWave (std::uint16_t channels, std::uint32_t frames, std::int16_t value,
                                                          std::uint32_t sampleRate = 48000)
{
    std::vector<std::uint8_t> data (std::size_t (frames) * channels * 2);
    for (std::size_t i = 0; i < data.size(); i += 2)
        std::memcpy (&data[i], &value, 2);   // little-endian machine
    return std::make_unique<SamplerEngine::WaveFile> (channels, sampleRate, 16, frames, std::move (data), 0, frames - 1, false);
}

inline std::unique_ptr<SamplerEngine::Zone> zoneWithWave (std::unique_ptr<SamplerEngine::WaveFile> wave, const char* name = "wave")
{
    return std::make_unique<SamplerEngine::Zone> (name, std::move (wave), 60, 60, 0);
}

} // namespace TestSupport
