#include "tools/zentraphine/ProgramBuilder.h"

#include "tools/zentraphine/NoteNameMapper.h"

#include "engine/model/Part.h"
#include "engine/wave/WavReader.h"
#include "engine/wave/WaveFile.h"
#include "engine/zone/Zone.h"

#include <juce_core/juce_core.h>

namespace ZentraphineTool
{

ProgramBuilder::ProgramBuilder (Options o) : options (o), nextKey (o.startKey)
{
}

ProgramBuilder::~ProgramBuilder() = default;

std::string ProgramBuilder::stemOf (const std::string& path)
{
    return juce::File::createFileWithoutCheckingPath (juce::String (path)).getFileNameWithoutExtension().toStdString();
}

bool ProgramBuilder::addFile (const std::string& path)
{
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path)));
    if (! file.existsAsFile())
    {
        messages.push_back (path + ": skipped: no such file");
        return false;
    }

    std::string whyNot;
    auto wave = SamplerEngine::readWavFile (file.getFullPathName().toStdString(), whyNot);
    if (wave == nullptr)
    {
        messages.push_back (path + ": skipped: not a readable WAV file: " + whyNot
                            + " (8-, 16-, 24- or 32-bit integer PCM or 32-bit float, mono or stereo)");
        return false;
    }
    if (wave->getConverter() == nullptr)
        messages.push_back (path + ": warning: " + wave->describeFormat() + " (only 8, 16, 24 and 32 bits sound)");

    const auto stem = stemOf (path);
    const auto mappedRoot = options.mapNames ? NoteNameMapper::noteFromName (stem, options.middleC) : std::nullopt;
    if (! mappedRoot && nextKey > NoteNameMapper::highestKey)
    {
        filesWithoutKey.push_back (path);
        return false;
    }
    const std::int32_t key = mappedRoot ? *mappedRoot : nextKey++;

    if (options.mapNames && ! mappedRoot)
        messages.push_back (path + ": no note name or number in the file name; placed on key " + std::to_string (key));

    zones.push_back ({ std::make_unique<SamplerEngine::Zone> (stem, std::move (wave), key, key, dropLayer), mappedRoot.has_value() });
    return true;
}

std::unique_ptr<SamplerEngine::Part> ProgramBuilder::build()
{
    std::vector<std::int32_t> roots;
    for (const auto& pending : zones)
        if (pending.mapped)
            roots.push_back (pending.zone->getBaseNote());

    const auto ranges = NoteNameMapper::splitKeyboard (roots);
    std::size_t nextRange = 0;

    auto part = std::make_unique<SamplerEngine::Part> (0, nullptr);
    for (auto& pending : zones)
    {
        if (pending.mapped)
        {
            const auto range = ranges[nextRange++];
            pending.zone->setMinNote (range.low);
            pending.zone->setMaxNote (range.high);
        }
        part->addZone (std::move (pending.zone));
    }

    zones.clear();
    filesWithoutKey.clear();
    nextKey = options.startKey;
    return part;
}

} // namespace ZentraphineTool
