#include "tools/zentraphine/DroppedZoneReport.h"

#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/zone/Zone.h"
#include "persistence/Base64.h"
#include "persistence/ParseError.h"
#include "persistence/RecordXml.h"

#include <map>
#include <optional>

namespace ZentraphineTool
{

namespace
{
    using namespace Persistence;

    constexpr int bitsPerByte = 8;

    std::vector<const xmlNode*> childrenNamed (const xmlNode* element, std::string_view wanted)
    {
        std::vector<const xmlNode*> found;
        forEachChildElement (element, [&] (const xmlNode* child, std::string_view name)
        {
            if (name == wanted)
                found.push_back (child);
        });
        return found;
    }

    /** The text of the last child of that name, if there is one. */
    std::optional<std::string> childText (const xmlNode* element, std::string_view wanted)
    {
        const auto children = childrenNamed (element, wanted);
        if (children.empty())
            return std::nullopt;
        return elementText (children.back());
    }

    std::int64_t numberOr (const std::optional<std::string>& text, std::int64_t fallback)
    {
        if (! text)
            return fallback;
        try
        {
            return parseInt (*text);
        }
        catch (const ParseError&)
        {
            return fallback;
        }
    }

    /** Why the wave reader drops this wave, or none when it reads it. */
    std::optional<std::string> waveProblem (const xmlNode* wave)
    {
        const auto channels = numberOr (childText (wave, "nchannels"), -1);
        const auto bits = numberOr (childText (wave, "nbits"), -1);
        const auto frames = numberOr (childText (wave, "nsamples"), -1);
        const auto data = childrenNamed (wave, "data");
        if (channels < 0 || bits < 0 || frames < 0 || data.empty() || ! childText (wave, "samplerate")
            || ! childText (wave, "loopstart") || ! childText (wave, "loopend"))
            return "its wave lacks part of its header or its data";

        // The reader keeps both in 16 bits, as a WAV header does.
        const auto channels16 = static_cast<std::uint64_t> (channels % 65536);
        const auto bits16 = static_cast<std::uint64_t> (bits % 65536);
        if (channels16 == 0 || bits16 == 0 || bits16 % bitsPerByte != 0)
            return "its wave has " + std::to_string (channels) + " channels of " + std::to_string (bits)
                   + " bits, which no frames can be read from";

        const auto text = elementTextView (data.back());
        const auto decoded = base64Decode (text);
        if (decoded.empty() && ! text.empty())
            return std::string ("its wave data is damaged (not base64)");
        const auto promised = static_cast<std::uint64_t> (frames) * channels16 * bits16 / bitsPerByte;
        if (decoded.size() < promised)
            return "its wave data is damaged or cut short (" + std::to_string (decoded.size()) + " bytes of the "
                   + std::to_string (promised) + " its header promises)";
        return std::nullopt;
    }
}

std::string DroppedZoneReport::reasonFor (const xmlNode* sample)
{
    const auto waves = childrenNamed (sample, "wave");
    if (waves.empty())
        return "it has no wave";
    if (attributeValue (sample, "name").empty())
        return "it has no name";
    if (auto problem = waveProblem (waves.back()))
        return *problem;
    return "a setting it needs (keys, velocities, root, output or amplitude envelope) is missing or negative";
}

std::string DroppedZoneReport::describePart (const xmlNode* partElement, const SamplerEngine::Part& part, const std::string& partName)
{
    std::vector<const xmlNode*> samples;
    for (const auto* list : childrenNamed (partElement, "samples"))
        for (const auto* sample : childrenNamed (list, "sample"))
            samples.push_back (sample);

    const auto& zones = part.getZones();
    if (samples.size() <= zones.size())
        return {};

    std::string line;
    std::size_t next = 0, dropped = 0;
    for (const auto* sample : samples)
    {
        if (next < zones.size() && zones[next]->getName() == attributeValue (sample, "name"))
        {
            ++next;
            continue;
        }
        ++dropped;
        line += (line.empty() ? "" : "; ") + std::string ("\"") + attributeValue (sample, "name") + "\": " + reasonFor (sample);
    }
    return partName + ": " + std::to_string (dropped) + " of " + std::to_string (samples.size())
           + " zones dropped while reading (" + line + ")";
}

std::vector<std::string> DroppedZoneReport::forMulti (const xmlNode* root, const SamplerEngine::Multi& multi)
{
    // The last part element of a number is the one the multi kept.
    std::map<std::uint64_t, const xmlNode*> partElements;
    for (const auto* list : childrenNamed (root, "parts"))
        for (const auto* element : childrenNamed (list, "part"))
        {
            try
            {
                partElements[hasAttribute (element, "num") ? parseUnsigned (attributeValue (element, "num")) : 0] = element;
            }
            catch (const ParseError&)
            {
            }
        }

    std::vector<std::string> lines;
    for (const auto& [index, element] : partElements)
        if (const auto* part = index < multi.getNumParts() ? multi.getPart (static_cast<std::size_t> (index)) : nullptr)
            if (auto line = describePart (element, *part, "part " + std::to_string (index + 1)); ! line.empty())
                lines.push_back (line);
    return lines;
}

std::vector<std::string> DroppedZoneReport::forProgram (const xmlNode* root, const SamplerEngine::Part& part)
{
    auto line = describePart (root, part, "program");
    return line.empty() ? std::vector<std::string>() : std::vector<std::string> { line };
}

} // namespace ZentraphineTool
