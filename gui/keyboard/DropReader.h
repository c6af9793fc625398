#pragma once

#include "gui/InstrumentImport.h"

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <functional>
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

/** Reads dropped WAV files and imports dropped instruments on a worker thread
    of its own, so that a drop of many large files or a big instrument never
    holds up the editor, and hands the zones they make back to the message
    thread, which polls for them and adds each drop in one structural step.
    Drops are read one after another, in the order they came. */
class DropReader
{
public:
    /** The zones one drop made, for the part it was dropped on, and what to
        tell the user about it (empty: nothing to tell). */
    struct Batch
    {
        std::size_t part = 0;
        std::vector<std::unique_ptr<SamplerEngine::Zone>> zones;
        juce::String message;
    };

    DropReader();
    /** Waits for a file being read; drops not yet begun are abandoned. */
    ~DropReader();

    /** Message thread: reads the files in the background (see DroppedFiles::makeZones). */
    void read (const juce::StringArray& paths, std::int32_t firstNote, std::int32_t layer, std::size_t part);
    /** Message thread: imports an SFZ instrument in the background, its zones on the layer. */
    void importSfz (const juce::File& file, std::int32_t layer, std::size_t part);
    /** Message thread: imports a preset of an opened bank in the background, its zones on the layer. */
    void importPreset (std::shared_ptr<const InstrumentImport::Bank> bank, std::size_t presetIndex, std::int32_t layer, std::size_t part);
    /** Message thread: the drops read since the last call, in drop order. */
    std::vector<Batch> takeFinished();
    /** Blocks until every drop handed over so far has been read. */
    void waitUntilIdle();

private:
    /** Runs the job on the worker and files the batch it makes. */
    void run (std::function<Batch()> job);
    static Batch batchOf (InstrumentImport::Result imported, std::int32_t layer, std::size_t part);

    std::mutex mutex;
    std::condition_variable idle;
    std::size_t pending = 0;
    std::vector<Batch> finished;
    juce::ThreadPool pool { 1 };   // last: its thread stops before the members above go

    JUCE_DECLARE_NON_COPYABLE (DropReader)
};

} // namespace SamplerGUI
