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
    {
        const std::lock_guard<std::mutex> lock (mutex);
        ++pending;
    }
    pool.addJob ([this, paths, firstNote, layer, part]
    {
        Batch batch { part, DroppedFiles::makeZones (paths, firstNote, layer) };   // no lock held while reading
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
