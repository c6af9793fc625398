#include "tools/zentraphine/ProgramBuilder.h"

#include "tools/zentraphine/NoteNameMapper.h"
#include "tools/zentraphine/RoundRobins.h"
#include "tools/zentraphine/VelocityLayers.h"

#include "engine/model/Part.h"
#include "engine/wave/WavReader.h"
#include "engine/wave/WaveFile.h"
#include "engine/zone/Zone.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace ZentraphineTool
{

namespace
{
    // A zone's settings records, whether the zone hands them out as pointers or references.
    template <typename Settings>
    Settings& settingsOf (Settings* settings) noexcept { return *settings; }
    template <typename Settings>
    Settings& settingsOf (Settings& settings) noexcept { return settings; }

    std::string keyText (std::int32_t note, NoteNameMapper::MiddleC middleC)
    {
        return std::to_string (note) + " (" + NoteNameMapper::noteName (note, middleC) + ")";
    }

    /** "C3", "C3 and C4", "C3, D3 and C4". */
    std::string listText (const std::vector<std::string>& items)
    {
        std::string text;
        for (std::size_t i = 0; i < items.size(); ++i)
            text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
        return text;
    }

    NoteNameMapper::MiddleC otherNumbering (NoteNameMapper::MiddleC middleC)
    {
        return middleC == NoteNameMapper::MiddleC::C3 ? NoteNameMapper::MiddleC::C4 : NoteNameMapper::MiddleC::C3;
    }
}

ProgramBuilder::ProgramBuilder (Options o) : options (o), nextKey (o.startKey)
{
}

ProgramBuilder::~ProgramBuilder() = default;

std::string ProgramBuilder::stemOf (const std::string& path)
{
    return juce::File::createFileWithoutCheckingPath (juce::String (path)).getFileNameWithoutExtension().toStdString();
}

double ProgramBuilder::knobForSeconds (double seconds) noexcept
{
    return std::sqrt (std::clamp (seconds, 0.0, longestSegmentSeconds) / longestSegmentSeconds);
}

std::optional<std::int32_t> ProgramBuilder::rootFor (const std::string& path, const std::string& stem,
                                                     const SamplerEngine::WaveFile& wave, std::string& whyNoRoot)
{
    const auto middleC = options.middleC;
    const auto smplRoot = options.smplRoots && wave.getUnityNote() >= 0 ? std::optional (wave.getUnityNote()) : std::nullopt;
    const auto fromSmpl = [&]
    {
        rootNotes.push_back ("\"" + stem + "\": " + keyText (*smplRoot, middleC) + ", from its smpl chunk");
        return smplRoot;
    };
    if (! options.mapNames)
        return smplRoot ? fromSmpl() : std::nullopt;

    const auto scan = NoteNameMapper::scanName (stem, middleC);
    if (scan.note)
    {
        if (! scan.passedOver.empty())
        {
            auto all = scan.passedOver;
            all.push_back (scan.taken);
            messages.push_back (path + ": the name holds " + listText (all) + "; took " + scan.taken + " (of several, the last counts)");
        }
        auto note = "\"" + stem + "\": " + keyText (*scan.note, middleC) + ", from its name (" + scan.taken + ")";
        if (smplRoot && *smplRoot != *scan.note)
            note += ", not " + keyText (*smplRoot, middleC) + " from its smpl chunk: --map-names wins";
        rootNotes.push_back (note);
        return scan.note;
    }

    std::string why = "no note name or number in the file name";
    if (! scan.offKeyboard.empty())
    {
        why = "the name holds " + listText (scan.offKeyboard) + ", past the keyboard (0 to 127, "
              + NoteNameMapper::noteName (NoteNameMapper::lowestKey, middleC) + " to "
              + NoteNameMapper::noteName (NoteNameMapper::highestKey, middleC) + " when key 60 is "
              + NoteNameMapper::middleCName (middleC) + ")";
        const auto other = otherNumbering (middleC);
        if (const auto there = NoteNameMapper::noteFromName (stem, other))
            why += std::string ("; with --middle-c ") + NoteNameMapper::middleCName (other) + " it is key " + keyText (*there, other);
    }
    if (smplRoot)
    {
        messages.push_back (path + ": " + why + "; root " + keyText (*smplRoot, middleC) + " from its smpl chunk");
        return fromSmpl();
    }
    whyNoRoot = why;
    return std::nullopt;
}

void ProgramBuilder::applyShaping (SamplerEngine::Zone& zone, bool looped) const
{
    using SamplerEngine::PlayMode;
    const auto& shaping = options.shaping;
    zone.setPlayMode (shaping.playMode.value_or (looped ? PlayMode::Loop : PlayMode::Standard));

    auto& aeg = settingsOf (zone.getAEG());
    if (shaping.attackSeconds)
        aeg.setAttack (knobForSeconds (*shaping.attackSeconds));
    if (shaping.decaySeconds)
        aeg.setDecay (knobForSeconds (*shaping.decaySeconds));
    if (shaping.sustainLevel)
        aeg.setSustain (*shaping.sustainLevel);
    if (shaping.releaseSeconds)
        aeg.setRelease (knobForSeconds (*shaping.releaseSeconds));

    if (shaping.outputBus)
        zone.setOutputBus (*shaping.outputBus);
    if (shaping.gainDecibels)
        zone.setGain (static_cast<float> (std::pow (10.0, *shaping.gainDecibels / 20.0)));
    if (shaping.panPercent)
        zone.setPan (static_cast<float> (*shaping.panPercent / 100.0));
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
    if (const auto clipped = wave->getClippedFloatCount(); clipped > 0)
        messages.push_back (path + ": warning: " + std::to_string (clipped) + " of its float samples lie beyond full scale"
                            " (above 1.0 or below -1.0); the zone holds them clipped to full scale (lower the file's level"
                            " to keep its peaks)");

    const auto stem = stemOf (path);
    const auto turn = RoundRobins::markIn (stem);
    const auto mark = VelocityLayers::markIn (turn ? turn->sound : stem);
    // The sound that shares a key: the name without its velocity and round robin marks.
    const auto sound = mark ? std::optional (mark->sound) : turn ? std::optional (turn->sound) : std::nullopt;
    std::string whyNoRoot;
    const auto root = rootFor (path, stem, *wave, whyNoRoot);

    std::int32_t key = 0;
    if (root)
        key = *root;
    else if (const auto known = sound ? keyOfSound.find (*sound) : keyOfSound.end(); known != keyOfSound.end())
        key = known->second;   // another velocity layer or round robin of a sound already placed
    else if (nextKey > NoteNameMapper::highestKey)
    {
        filesWithoutKey.push_back (path);
        return false;
    }
    else
    {
        key = nextKey++;
        if (sound)
            keyOfSound[*sound] = key;
    }

    if (! whyNoRoot.empty())
        messages.push_back (path + ": " + whyNoRoot + "; placed on key " + keyText (key, options.middleC));

    const bool looped = wave->isLooped();
    PendingZone pending { std::make_unique<SamplerEngine::Zone> (stem, std::move (wave), key, key, dropLayer), root.has_value(),
                          mark ? std::optional (mark->sound) : std::nullopt, mark ? mark->number : 0,
                          turn ? std::optional (turn->sound) : std::nullopt, turn ? turn->number : 0 };
    applyShaping (*pending.zone, looped);
    zones.push_back (std::move (pending));
    return true;
}

void ProgramBuilder::splitVelocities()
{
    std::map<std::string, std::set<std::int32_t>> layersOfSound;
    for (const auto& pending : zones)
        if (pending.sound)
            layersOfSound[*pending.sound].insert (pending.layerNumber);

    for (auto& pending : zones)
    {
        if (! pending.sound)
            continue;
        const auto& layers = layersOfSound[*pending.sound];
        const auto index = static_cast<std::size_t> (std::distance (layers.begin(), layers.find (pending.layerNumber)));
        const auto range = VelocityLayers::rangeOf (index, layers.size());
        pending.zone->setMinVelocity (range.low);
        pending.zone->setMaxVelocity (range.high);
    }
}

void ProgramBuilder::splitRoundRobins()
{
    std::map<std::string, std::set<std::int32_t>> turnsOfSound;
    for (const auto& pending : zones)
        if (pending.turnOf)
            turnsOfSound[*pending.turnOf].insert (pending.turnNumber);

    for (auto& pending : zones)
    {
        if (! pending.turnOf)
            continue;
        const auto& turns = turnsOfSound[*pending.turnOf];
        const auto index = std::distance (turns.begin(), turns.find (pending.turnNumber));
        pending.zone->setSequenceLength (static_cast<std::int32_t> (turns.size()));
        pending.zone->setSequencePosition (static_cast<std::int32_t> (index + 1));
    }
}

std::unique_ptr<SamplerEngine::Part> ProgramBuilder::build()
{
    std::vector<std::int32_t> roots;
    for (const auto& pending : zones)
        if (pending.rooted)
            roots.push_back (pending.zone->getBaseNote());

    const auto ranges = NoteNameMapper::splitKeyboard (roots);
    std::size_t nextRange = 0;
    splitVelocities();
    splitRoundRobins();

    auto part = std::make_unique<SamplerEngine::Part> (0, nullptr);
    for (auto& pending : zones)
    {
        if (pending.rooted)
        {
            const auto range = ranges[nextRange++];
            pending.zone->setMinNote (range.low);
            pending.zone->setMaxNote (range.high);
        }
        part->addZone (std::move (pending.zone));
    }

    zones.clear();
    keyOfSound.clear();
    filesWithoutKey.clear();
    nextKey = options.startKey;
    return part;
}

} // namespace ZentraphineTool
