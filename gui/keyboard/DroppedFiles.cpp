#include "gui/keyboard/DroppedFiles.h"

#include "engine/core/EngineConstants.h"
#include "engine/wave/WavReader.h"
#include "engine/wave/WaveFile.h"
#include "engine/zone/Zone.h"
#include "gui/InstrumentImport.h"

namespace SamplerGUI::DroppedFiles
{

namespace
{
    constexpr std::int32_t highestKey = SamplerEngine::noteCount - 1;
    constexpr int namesShown = 3;   // a message names a few files, then counts the rest

    juce::File fileOf (const juce::String& path) { return juce::File::createFileWithoutCheckingPath (path); }

    juce::String someNames (const juce::StringArray& names)
    {
        juce::StringArray shown;
        for (int index = 0; index < std::min (names.size(), namesShown); ++index)
            shown.add (names[index]);
        auto text = shown.joinIntoString (", ");
        if (names.size() > namesShown)
            text << " and " << (names.size() - namesShown) << " more";
        return text;
    }
}

bool areAllWavFiles (const juce::StringArray& paths)
{
    for (const auto& path : paths)
        if (! path.toLowerCase().endsWith (".wav"))
            return false;
    return true;
}

bool isInstrumentDrop (const juce::StringArray& paths)
{
    return paths.size() == 1 && InstrumentImport::isInstrumentFile (fileOf (paths[0]));
}

bool isTakenDrop (const juce::StringArray& paths)
{
    return ! paths.isEmpty() && (areAllWavFiles (paths) || isInstrumentDrop (paths));
}

juce::String refusal (const juce::StringArray& paths)
{
    juce::StringArray others;
    int instruments = 0;
    for (const auto& path : paths)
    {
        const auto file = fileOf (path);
        if (InstrumentImport::isInstrumentFile (file))
            ++instruments;
        else if (! path.toLowerCase().endsWith (".wav"))
            others.add (file.getFileName());
    }
    if (! others.isEmpty())
        return "Not taken: " + someNames (others) + ". The keyboard takes WAV files, or one .sfz or .sf2 instrument";
    if (instruments > 0)
        return "Not taken: drop one .sfz or .sf2 instrument at a time, without WAV files";
    return {};
}

Placement makeZones (const juce::StringArray& paths, std::int32_t firstNote, std::int32_t layer)
{
    Placement placement;
    for (int index = 0; index < paths.size(); ++index)
    {
        const auto key = firstNote + static_cast<std::int32_t> (placement.zones.size());
        if (key > highestKey)
        {
            placement.leftOut = paths.size() - index;
            break;
        }
        const auto& path = paths[index];
        auto wave = SamplerEngine::readWavFile (path.toStdString());
        if (wave == nullptr)
        {
            placement.unreadable.add (fileOf (path).getFileName());
            continue;
        }
        const auto stem = fileOf (path).getFileNameWithoutExtension().toStdString();
        placement.zones.push_back (std::make_unique<SamplerEngine::Zone> (stem, std::move (wave), key, key, layer));
    }
    return placement;
}

juce::String describe (const Placement& placement, std::int32_t firstNote)
{
    juce::StringArray parts;
    if (! placement.unreadable.isEmpty())
        parts.add ("skipped " + someNames (placement.unreadable) + ": not a WAV file the sampler reads");
    if (placement.leftOut > 0)
        parts.add (juce::String (placement.leftOut) + (placement.leftOut == 1 ? " file" : " files")
                   + " left out: the keys stop at 127 (" + juce::String (placement.zones.size()) + " placed from key "
                   + juce::String (firstNote) + ")");
    if (parts.isEmpty())
        return {};
    auto text = parts.joinIntoString ("; ");
    return text.substring (0, 1).toUpperCase() + text.substring (1);
}

} // namespace SamplerGUI::DroppedFiles
