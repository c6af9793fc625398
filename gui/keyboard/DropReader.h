#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace SamplerEngine
{
class Zone;
}

namespace SamplerGUI
{

/** Reads dropped WAV files on a worker thread of its own, so that a drop of
    many large files never holds up the editor, and hands the zones they make
    back to the message thread, which polls for them and adds each drop in one
    structural step. Drops are read one after another, in the order they came. */
class DropReader
{
public:
    /** The zones one drop made, for the part it was dropped on. */
    struct Batch
    {
        std::size_t part = 0;
        std::vector<std::unique_ptr<SamplerEngine::Zone>> zones;
    };

    DropReader();
    /** Waits for a file being read; drops not yet begun are abandoned. */
    ~DropReader();

    /** Message thread: reads the files in the background (see DroppedFiles::makeZones). */
    void read (const juce::StringArray& paths, std::int32_t firstNote, std::int32_t layer, std::size_t part);
    /** Message thread: the drops read since the last call, in drop order. */
    std::vector<Batch> takeFinished();
    /** Blocks until every drop handed over so far has been read. */
    void waitUntilIdle();

private:
    std::mutex mutex;
    std::condition_variable idle;
    std::size_t pending = 0;
    std::vector<Batch> finished;
    juce::ThreadPool pool { 1 };   // last: its thread stops before the members above go

    JUCE_DECLARE_NON_COPYABLE (DropReader)
};

} // namespace SamplerGUI
