#pragma once

#include "persistence/XmlFwd.h"

#include <string>
#include <vector>

namespace SamplerEngine
{
class Multi;
class Part;
}

namespace ZentraphineTool
{

/** Finds the zones a document holds that its reader dropped (a damaged wave,
    a missing setting) and says why, one line per part that lost any. The
    reader keeps the zones it can play in document order, so the sample
    elements of a part are matched in order against the zones read, by name;
    only the ones left over are examined. */
class DroppedZoneReport
{
public:
    /** For a multi document's root and the multi read from it. */
    static std::vector<std::string> forMulti (const xmlNode* root, const SamplerEngine::Multi& multi);
    /** For a program document's root and the part read from it. */
    static std::vector<std::string> forProgram (const xmlNode* root, const SamplerEngine::Part& part);

    /** Why the reader dropped the zone of this sample element, in words. */
    static std::string reasonFor (const xmlNode* sample);

private:
    static std::string describePart (const xmlNode* partElement, const SamplerEngine::Part& part, const std::string& partName);
};

} // namespace ZentraphineTool
