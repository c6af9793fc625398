#include "tools/zentraphine/DocumentInfo.h"

#include "tools/zentraphine/NoteNameMapper.h"

#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/wave/WaveFile.h"
#include "engine/zone/Zone.h"

#include <algorithm>
#include <cstdio>

namespace ZentraphineTool
{

namespace
{
    constexpr int numOutputBuses = 8;

    std::string plural (std::size_t count, const char* word)
    {
        return std::to_string (count) + " " + word + (count == 1 ? "" : "s");
    }

    std::string keyText (std::int32_t note, NoteNameMapper::MiddleC middleC)
    {
        return std::to_string (note) + " (" + NoteNameMapper::noteName (note, middleC) + ")";
    }

    std::string channelLayout (int channels)
    {
        if (channels == 1)
            return "mono";
        if (channels == 2)
            return "stereo";
        return std::to_string (channels) + "-channel";
    }
}

std::string DocumentInfo::busName (int bus)
{
    // A negative bus plays on the first; one past the last has no bus, so its voices end at once.
    if (bus >= numOutputBuses)
        return "no output (bus " + std::to_string (bus) + ")";
    return "Output " + std::to_string (std::max (bus, 0) + 1);
}

std::string DocumentInfo::describeWave (const SamplerEngine::Zone& zone)
{
    const auto* wave = zone.getWave();
    if (wave == nullptr)
        return "no wave";

    const auto frames = wave->getNumFrames();
    const auto rate = wave->getSampleRate();
    char length[64];
    std::snprintf (length, sizeof (length), "%.3f s", rate > 0 ? static_cast<double> (frames) / rate : 0.0);

    std::string text = std::to_string (wave->getBitsPerSample()) + (wave->cameFromFloat() ? "-bit float " : "-bit ")
                       + channelLayout (wave->getNumChannels())
                       + " " + std::to_string (rate) + " Hz, " + std::to_string (frames) + " frames (" + length + ")";
    // The loop as frames played: first to last, both included.
    if (wave->isLooped() && wave->getLoopEnd() > wave->getLoopStart())
        text += ", loop " + std::to_string (wave->getLoopStart()) + "-" + std::to_string (wave->getLoopEnd() - 1);
    else if (wave->isLooped())
        text += ", empty loop at " + std::to_string (wave->getLoopStart());
    if (wave->getConverter() == nullptr)
        text += ", plays as silence";
    return text;
}

std::string DocumentInfo::describeZone (const SamplerEngine::Zone& zone, MiddleC middleC)
{
    return "\"" + zone.getName() + "\": keys " + keyText (zone.getMinNote(), middleC) + " to " + keyText (zone.getMaxNote(), middleC)
           + ", velocity " + std::to_string (zone.getMinVelocity()) + "-" + std::to_string (zone.getMaxVelocity())
           + ", root " + keyText (zone.getBaseNote(), middleC)
           + ", " + SamplerEngine::Zone::playModeName (static_cast<std::int32_t> (zone.getPlayMode()))
           + ", " + busName (zone.getOutputBus())
           + ", layer " + static_cast<char> ('A' + std::clamp (zone.getLayer(), 0, 25))
           + ", " + describeWave (zone);
}

void DocumentInfo::describePart (std::ostream& out, const SamplerEngine::Part& part, MiddleC middleC)
{
    const auto& zones = part.getZones();
    out << "Part " << part.getIndex() + 1 << " (MIDI channel " << part.getIndex() + 1 << "): "
        << plural (zones.size(), "zone") << "\n";
    std::size_t number = 1;
    for (const auto& zone : zones)
        out << "  " << number++ << ". " << describeZone (*zone, middleC) << "\n";
}

void DocumentInfo::describeMulti (std::ostream& out, const std::string& fileName, const SamplerEngine::Multi& multi,
                                  MiddleC middleC)
{
    std::size_t usedParts = 0, zones = 0;
    for (std::size_t i = 0; i < multi.getNumParts(); ++i)
        if (const auto* part = multi.getPart (i); part != nullptr && ! part->getZones().empty())
        {
            ++usedParts;
            zones += part->getZones().size();
        }

    out << fileName << ": multi, " << plural (usedParts, "part") << " with zones, " << plural (zones, "zone") << " in all\n";
    for (std::size_t i = 0; i < multi.getNumParts(); ++i)
        if (const auto* part = multi.getPart (i); part != nullptr && ! part->getZones().empty())
            describePart (out, *part, middleC);
}

void DocumentInfo::describeProgram (std::ostream& out, const std::string& fileName, const SamplerEngine::Part& part,
                                    MiddleC middleC)
{
    out << fileName << ": program, " << plural (part.getZones().size(), "zone") << "\n";
    describePart (out, part, middleC);
}

} // namespace ZentraphineTool
