#pragma once

#include <cstdint>

/** The wave view's arithmetic, free of any toolkit: the shown span of frames,
    the maps between frames and pixel columns, the zoom steps and where each
    channel's band sits. Integer divisions truncate toward zero. */
namespace SamplerGUI::WaveViewMath
{

/** The frames shown, both ends inclusive. */
struct Span
{
    int start = 0;
    int end = 0;

    bool operator== (const Span&) const = default;
};

/** The column of a frame in a view `width` pixels wide. */
int xOfFrame (Span span, int width, int frame) noexcept;
/** The frame under a column (one frame per column, nothing in between). */
int frameAtX (Span span, int width, int x) noexcept;

/** "+": the middle half of the span; a span of 16 frames or fewer stays. */
Span zoomIn (Span span) noexcept;
/** "-": half the span again on both sides, stopping at 0 and numFrames - 1. */
Span zoomOut (Span span, int numFrames) noexcept;

/** The centre row of channel `channel`'s band in a wave area `height` tall. */
int bandCentre (int channel, int numChannels, int height) noexcept;
/** How far below the centre row a sample value is drawn. */
int sampleOffset (float value, int numChannels, int height) noexcept;

/** A frame clamped into 0 … numFrames - 1. */
int clampFrame (int frame, int numFrames) noexcept;

} // namespace SamplerGUI::WaveViewMath
