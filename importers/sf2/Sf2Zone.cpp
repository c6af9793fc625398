#include "importers/sf2/Sf2Zone.h"

#include "importers/sf2/Sf2SampleHeader.h"

#include <algorithm>

namespace Importers
{

namespace
{
    constexpr std::int64_t coarseStep = 32768;
}

Sf2Zone::Window Sf2Zone::windowIn (const Sf2SampleHeader& header, std::int64_t sampleFrames) const noexcept
{
    using G = Sf2Generator;
    const auto offset = [this] (G::Id fine, G::Id coarse)
    {
        return static_cast<std::int64_t> (get (fine)) + coarseStep * static_cast<std::int64_t> (get (coarse));
    };

    Window w;
    const std::int64_t wantedStart = offset (G::startAddrsOffset, G::startAddrsCoarseOffset);
    const std::int64_t wantedEnd = sampleFrames + offset (G::endAddrsOffset, G::endAddrsCoarseOffset);
    w.start = std::clamp<std::int64_t> (wantedStart, 0, std::max<std::int64_t> (sampleFrames, 0));
    w.end = std::clamp<std::int64_t> (wantedEnd, 0, std::max<std::int64_t> (sampleFrames, 0));
    w.end = std::max (w.end, w.start);   // a start offset past the end offset leaves an empty window
    w.clamped = w.start != wantedStart || w.end != wantedEnd;

    const std::int64_t wantedLoopStart = header.loopStartWithin() + offset (G::startloopAddrsOffset, G::startloopAddrsCoarseOffset);
    const std::int64_t wantedLoopEnd = header.loopEndWithin() + offset (G::endloopAddrsOffset, G::endloopAddrsCoarseOffset);
    w.loopStart = std::clamp (wantedLoopStart, w.start, std::max (w.start, w.end));
    w.loopEnd = std::clamp (wantedLoopEnd, w.start, std::max (w.start, w.end));
    w.loopCut = w.loopStart != wantedLoopStart || w.loopEnd != wantedLoopEnd;
    w.loopUsable = w.loopEnd > w.loopStart;
    return w;
}

} // namespace Importers
