#include "importers/common/ImportReport.h"

namespace Importers
{

std::vector<std::string> ImportReport::toLines() const
{
    std::vector<std::string> lines;
    lines.push_back ("zones made: " + std::to_string (zonesMade) + ", samples read: " + std::to_string (samplesRead)
                     + ", PCM stored: " + std::to_string (storedBytes) + " bytes");
    for (const auto& [name, count] : approximated)
        lines.push_back ("approximated: " + name + " (" + std::to_string (count) + ")");
    for (const auto& [name, count] : unmapped)
        lines.push_back ("not mapped: " + name + " (" + std::to_string (count) + ")");
    for (const auto& message : warnings)
        lines.push_back ("warning: " + message);
    return lines;
}

} // namespace Importers
