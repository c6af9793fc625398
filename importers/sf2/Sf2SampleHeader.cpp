#include "importers/sf2/Sf2SampleHeader.h"

namespace Importers
{

std::int64_t Sf2SampleHeader::pcmFrames() const noexcept
{
    if (isCompressed() || end < start)
        return 0;
    return static_cast<std::int64_t> (end) - static_cast<std::int64_t> (start);
}

std::int64_t Sf2SampleHeader::loopStartWithin() const noexcept
{
    return isCompressed() ? static_cast<std::int64_t> (loopStart)
                          : static_cast<std::int64_t> (loopStart) - static_cast<std::int64_t> (start);
}

std::int64_t Sf2SampleHeader::loopEndWithin() const noexcept
{
    return isCompressed() ? static_cast<std::int64_t> (loopEnd)
                          : static_cast<std::int64_t> (loopEnd) - static_cast<std::int64_t> (start);
}

} // namespace Importers
