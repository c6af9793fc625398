#include "gui/keyboard/DropReader.h"

#include "engine/zone/Zone.h"
#include "gui/keyboard/DroppedFiles.h"

#include <utility>

namespace SamplerGUI
{

DropReader::DropReader() = default;

DropReader::~DropReader()
{
    pool.removeAllJobs (false, -1);
}

void DropReader::read (const juce::StringArray& paths, std::int32_t firstNote, std::int32_t layer, std::size_t part)
{
    run ([paths, firstNote, layer, part]
    {
        auto placement = DroppedFiles::makeZones (paths, firstNote, layer);
        auto message = DroppedFiles::describe (placement, firstNote);
        return Batch { part, std::move (placement.zones), std::move (message) };
    });
}

void DropReader::importSfz (const juce::File& file, std::int32_t layer, std::size_t part)
{
    run ([file, layer, part] { return batchOf (InstrumentImport::importSfz (file), layer, part); });
}

void DropReader::importPreset (std::shared_ptr<const InstrumentImport::Bank> bank, std::size_t presetIndex, std::int32_t layer, std::size_t part)
{
    run ([bank = std::move (bank), presetIndex, layer, part] { return batchOf (InstrumentImport::importPreset (*bank, presetIndex), layer, part); });
}

DropReader::Batch DropReader::batchOf (InstrumentImport::Result imported, std::int32_t layer, std::size_t part)
{
    for (auto& zone : imported.zones)
        zone->setLayer (layer);   // not installed yet: no voice sees it
    return { part, std::move (imported.zones), std::move (imported.message) };
}

void DropReader::run (std::function<Batch()> job)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        ++pending;
    }
    pool.addJob ([this, job = std::move (job)]
    {
        auto batch = job();   // no lock held while reading
        const std::lock_guard<std::mutex> lock (mutex);
        finished.push_back (std::move (batch));
        --pending;
        idle.notify_all();
    });
}

std::vector<DropReader::Batch> DropReader::takeFinished()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return std::exchange (finished, {});
}

void DropReader::waitUntilIdle()
{
    std::unique_lock<std::mutex> lock (mutex);
    idle.wait (lock, [this] { return pending == 0; });
}

} // namespace SamplerGUI
