#pragma once

#include <ostream>
#include <string>

namespace SamplerEngine
{
class Multi;
class Part;
class Zone;
}

namespace ZentraphineTool
{

/** A listing of a program or multi for the terminal: its parts, and per zone
    the name, keys, velocities, root, play mode, output bus and wave format
    and length. Parts without zones are left out of a multi's listing. */
class DocumentInfo
{
public:
    static void describeMulti (std::ostream& out, const std::string& fileName, const SamplerEngine::Multi& multi);
    static void describeProgram (std::ostream& out, const std::string& fileName, const SamplerEngine::Part& part);

    /** One zone as one line (without indentation). */
    static std::string describeZone (const SamplerEngine::Zone& zone);

private:
    static void describePart (std::ostream& out, const SamplerEngine::Part& part);
    static std::string describeWave (const SamplerEngine::Zone& zone);
    static std::string busName (int bus);
};

} // namespace ZentraphineTool
