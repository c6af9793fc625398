#pragma once

#include "tools/zentraphine/NoteNameMapper.h"

#include "engine/zone/Zone.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace SamplerEngine
{
class Part;
}

namespace ZentraphineTool
{

/** Builds a program from WAV files the way dropping them on the editor's
    keyboard does: each file read as a wave becomes a zone named after the
    file's stem, on consecutive keys from the start key (a file that does not
    read uses up no key), velocities 0-127, layer A, appended in the order
    given.

    Where a file says more about itself, the zone follows it:
    - a file whose smpl chunk holds a loop makes a Loop zone (the play mode
      given in the options overrides it for every zone);
    - a file whose smpl chunk names a MIDI unity note has that root, and with
      name mapping on a note in the file name (NoteNameMapper) overrides it;
      zones with a root from either split the keyboard between them, the
      others keep the consecutive keys;
    - files whose names differ only in a velocity layer mark (VelocityLayers)
      are layers of one sound: they share its key and split velocities 0-127.

    The shaping options (envelope, output, gain, pan) apply to every zone.

    Consecutive keys end at 127: a file that would land past it gets no zone
    and is listed (getFilesWithoutKey), so the caller can refuse the lot. */
class ProgramBuilder
{
public:
    static constexpr std::int32_t defaultStartKey = 60;
    static constexpr std::int32_t dropLayer = 0;
    /** The longest envelope segment: the envelope's time law gives 10 s at the knob's end. */
    static constexpr double longestSegmentSeconds = 10.0;

    /** Settings given for every zone; what is not given keeps the zone's default. */
    struct Shaping
    {
        std::optional<SamplerEngine::PlayMode> playMode;
        std::optional<double> attackSeconds, decaySeconds, releaseSeconds;
        std::optional<double> sustainLevel;    // 0 … 1
        std::optional<std::int32_t> outputBus; // 0-based
        std::optional<double> gainDecibels;
        std::optional<double> panPercent;      // -100 (left) … 100 (right)
    };

    struct Options
    {
        std::int32_t startKey = defaultStartKey;
        bool mapNames = false;
        bool smplRoots = true;
        NoteNameMapper::MiddleC middleC = NoteNameMapper::MiddleC::C3;
        Shaping shaping;
    };

    explicit ProgramBuilder (Options options);
    ~ProgramBuilder();

    /** Adds the file; a file that does not read as a wave is skipped and a
        message about it kept (see getMessages). Returns whether it was added. */
    bool addFile (const std::string& path);

    /** The part (index 0) with every zone added so far; the builder is empty afterwards. */
    std::unique_ptr<SamplerEngine::Part> build();

    /** One line per skipped file or doubtful placement, in order (for stderr). */
    const std::vector<std::string>& getMessages() const noexcept { return messages; }
    /** Where each root that is not a consecutive key came from, in order (for the report). */
    const std::vector<std::string>& getRootNotes() const noexcept { return rootNotes; }
    std::size_t getNumZones() const noexcept { return zones.size(); }
    /** Readable files that got no key because the keys ran out past 127. */
    const std::vector<std::string>& getFilesWithoutKey() const noexcept { return filesWithoutKey; }

    /** The file name without its folder and its last extension. */
    static std::string stemOf (const std::string& path);

    /** The envelope knob (0 … 1) whose segment lasts the seconds (0 … 10):
        the inverse of the envelope's time law, T = 10 × knob². */
    static double knobForSeconds (double seconds) noexcept;

private:
    struct PendingZone
    {
        std::unique_ptr<SamplerEngine::Zone> zone;
        bool rooted = false;                   // its root came from the name or the smpl chunk
        std::optional<std::string> sound;      // the sound it is a velocity layer of
        std::int32_t layerNumber = 0;
        std::optional<std::string> turnOf;     // the sound and layer it takes turns on (a round robin)
        std::int32_t turnNumber = 0;
    };

    /** The root the file's name or smpl chunk gives; without one, why not
        (only when name mapping is on and the name did not give one). */
    std::optional<std::int32_t> rootFor (const std::string& path, const std::string& stem, const SamplerEngine::WaveFile& wave,
                                         std::string& whyNoRoot);
    void applyShaping (SamplerEngine::Zone& zone, bool looped) const;
    void splitVelocities();
    /** Files that differ only in their round robin mark take turns: their sequence and place in it. */
    void splitRoundRobins();

    Options options;
    std::int32_t nextKey;
    std::vector<PendingZone> zones;
    std::map<std::string, std::int32_t> keyOfSound;   // consecutive key of each layered sound
    std::vector<std::string> messages;
    std::vector<std::string> rootNotes;
    std::vector<std::string> filesWithoutKey;
};

} // namespace ZentraphineTool
