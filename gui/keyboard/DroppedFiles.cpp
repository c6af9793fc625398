#include "gui/keyboard/DroppedFiles.h"

#include "engine/wave/WavReader.h"
#include "engine/wave/WaveFile.h"
#include "engine/zone/Zone.h"

namespace SamplerGUI::DroppedFiles
{

bool areAllWavFiles (const juce::StringArray& paths)
{
    for (const auto& path : paths)
        if (! path.toLowerCase().endsWith (".wav"))
            return false;
    return true;
}

std::vector<std::unique_ptr<SamplerEngine::Zone>> makeZones (const juce::StringArray& paths, std::int32_t firstNote, std::int32_t layer)
{
    std::vector<std::unique_ptr<SamplerEngine::Zone>> zones;
    for (const auto& path : paths)
    {
        auto wave = SamplerEngine::readWavFile (path.toStdString());
        if (wave == nullptr)
            continue;
        const auto key = firstNote + static_cast<std::int32_t> (zones.size());
        const auto stem = juce::File::createFileWithoutCheckingPath (path).getFileNameWithoutExtension().toStdString();
        zones.push_back (std::make_unique<SamplerEngine::Zone> (stem, std::move (wave), key, key, layer));
    }
    return zones;
}

} // namespace SamplerGUI::DroppedFiles
