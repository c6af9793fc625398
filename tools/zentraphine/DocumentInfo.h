#pragma once

#include "tools/zentraphine/NoteNameMapper.h"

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
    using MiddleC = NoteNameMapper::MiddleC;

    static void describeMulti (std::ostream& out, const std::string& fileName, const SamplerEngine::Multi& multi,
                               MiddleC middleC = MiddleC::C3);
    static void describeProgram (std::ostream& out, const std::string& fileName, const SamplerEngine::Part& part,
                                 MiddleC middleC = MiddleC::C3);

    /** One zone as one line (without indentation); key names count note 60 as middleC. */
    static std::string describeZone (const SamplerEngine::Zone& zone, MiddleC middleC = MiddleC::C3);

private:
    static void describePart (std::ostream& out, const SamplerEngine::Part& part, MiddleC middleC);
    static std::string describeWave (const SamplerEngine::Zone& zone);
    static std::string busName (int bus);
};

} // namespace ZentraphineTool
