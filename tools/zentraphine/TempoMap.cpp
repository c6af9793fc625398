#include "tools/zentraphine/TempoMap.h"

#include <algorithm>

namespace ZentraphineTool
{

TempoMap::TempoMap()
{
    segments.push_back ({ 0.0, 0.0, defaultTempoBpm });
    metre.push_back ({ 0.0, {} });
}

void TempoMap::addTempoChange (double seconds, double bpm)
{
    if (! (bpm > 0.0))
        return;

    seconds = std::max (seconds, segments.back().startSeconds);
    if (seconds == segments.back().startSeconds)
    {
        segments.back().bpm = bpm;
        return;
    }

    const auto& last = segments.back();
    const double ppq = last.startPpq + (seconds - last.startSeconds) * last.bpm / 60.0;
    segments.push_back ({ seconds, ppq, bpm });
}

void TempoMap::addTimeSignature (double seconds, int numerator, int denominator)
{
    if (numerator <= 0 || denominator <= 0)
        return;

    seconds = std::max (seconds, metre.back().startSeconds);
    if (seconds == metre.back().startSeconds)
        metre.back().signature = { numerator, denominator };
    else
        metre.push_back ({ seconds, { numerator, denominator } });
}

const TempoMap::Segment& TempoMap::segmentAt (double seconds) const noexcept
{
    // The last segment that starts at or before the time (the first one starts at 0).
    const auto after = std::upper_bound (segments.begin(), segments.end(), seconds,
                                         [] (double t, const Segment& s) { return t < s.startSeconds; });
    return after == segments.begin() ? segments.front() : *(after - 1);
}

double TempoMap::getBpmAt (double seconds) const noexcept
{
    return segmentAt (seconds).bpm;
}

double TempoMap::getPpqAt (double seconds) const noexcept
{
    const auto& segment = segmentAt (seconds);
    return segment.startPpq + (seconds - segment.startSeconds) * segment.bpm / 60.0;
}

TempoMap::TimeSignature TempoMap::getTimeSignatureAt (double seconds) const noexcept
{
    const auto after = std::upper_bound (metre.begin(), metre.end(), seconds,
                                         [] (double t, const MetreChange& m) { return t < m.startSeconds; });
    return (after == metre.begin() ? metre.front() : *(after - 1)).signature;
}

} // namespace ZentraphineTool
