#include "gui/wave/WaveViewMath.h"

#include <algorithm>

namespace SamplerGUI::WaveViewMath
{

int xOfFrame (Span span, int width, int frame) noexcept
{
    const auto shown = static_cast<std::int64_t> (span.end) - span.start + 1;
    return static_cast<int> ((static_cast<std::int64_t> (frame) - span.start) * (width - 2) / shown) + 1;
}

int frameAtX (Span span, int width, int x) noexcept
{
    const float along = static_cast<float> (x) / static_cast<float> (width - 2);
    return span.start + static_cast<int> (along * static_cast<float> (span.end - span.start));
}

Span zoomIn (Span span) noexcept
{
    if (span.end - span.start < 16)
        return span;
    const int quarter = (span.end - span.start) / 4;
    return { span.start + quarter, span.end - quarter };
}

Span zoomOut (Span span, int numFrames) noexcept
{
    const int half = (span.end - span.start) / 2;
    const int start = span.start < half ? 0 : span.start - half;
    const int end = span.end + half >= numFrames ? numFrames - 1 : span.end + half;
    return { start, end };
}

int bandCentre (int channel, int numChannels, int height) noexcept
{
    return (channel * height / numChannels + (height + channel * height) / numChannels) / 2;
}

int sampleOffset (float value, int numChannels, int height) noexcept
{
    return static_cast<int> (static_cast<float> (height) * value / static_cast<float> (numChannels)) / 2;
}

int clampFrame (int frame, int numFrames) noexcept
{
    return std::clamp (frame, 0, std::max (0, numFrames - 1));
}

} // namespace SamplerGUI::WaveViewMath
