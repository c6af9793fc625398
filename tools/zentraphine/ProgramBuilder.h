#pragma once

#include "tools/zentraphine/NoteNameMapper.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace SamplerEngine
{
class Part;
class Zone;
}

namespace ZentraphineTool
{

/** Builds a program from WAV files the way dropping them on the editor's
    keyboard does: each file read as a wave becomes a zone named after the
    file's stem, on consecutive keys from the start key (a file that does not
    read uses up no key), velocities 0-127, layer A, every other setting at its
    default, appended in the order given.

    With name mapping on, a file whose name announces a note (NoteNameMapper)
    gets that note as its root, and those zones split the keyboard between
    them; files without a note keep the consecutive keys.

    Consecutive keys end at 127: a file that would land past it gets no zone
    and is listed (getFilesWithoutKey), so the caller can refuse the lot. */
class ProgramBuilder
{
public:
    static constexpr std::int32_t defaultStartKey = 60;
    static constexpr std::int32_t dropLayer = 0;

    struct Options
    {
        std::int32_t startKey = defaultStartKey;
        bool mapNames = false;
        NoteNameMapper::MiddleC middleC = NoteNameMapper::MiddleC::C3;
    };

    explicit ProgramBuilder (Options options);
    ~ProgramBuilder();

    /** Adds the file; a file that does not read as a wave is skipped and a
        message about it kept (see getMessages). Returns whether it was added. */
    bool addFile (const std::string& path);

    /** The part (index 0) with every zone added so far; the builder is empty afterwards. */
    std::unique_ptr<SamplerEngine::Part> build();

    /** One line per skipped file or notable placement, in order. */
    const std::vector<std::string>& getMessages() const noexcept { return messages; }
    std::size_t getNumZones() const noexcept { return zones.size(); }
    /** Readable files that got no key because the keys ran out past 127. */
    const std::vector<std::string>& getFilesWithoutKey() const noexcept { return filesWithoutKey; }

    /** The file name without its folder and its last extension. */
    static std::string stemOf (const std::string& path);

private:
    struct PendingZone
    {
        std::unique_ptr<SamplerEngine::Zone> zone;
        bool mapped = false;
    };

    Options options;
    std::int32_t nextKey;
    std::vector<PendingZone> zones;
    std::vector<std::string> messages;
    std::vector<std::string> filesWithoutKey;
};

} // namespace ZentraphineTool
