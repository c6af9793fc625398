#pragma once

#include "gui/keyboard/KeyGeometry.h"

#include <cstdint>

/** The zone map's geometry, right of the keys: one 14-pixel row per semitone
    counted from the bottom edge, one column per velocity step. Plain integer
    arithmetic (divisions truncate toward zero). */
namespace SamplerGUI::ZoneMapGeometry
{

using KeyGeometry::Box;

/** The section's size and the keyboard's placement. */
struct MapLayout
{
    int width = 192;
    int height = 0;
    int lowestNote = 36;
    int keyUnit = 28;
    int keyWidth = 64;

    int rowHeight() const noexcept { return keyUnit / 2; }
    /** Velocity columns minus one (127 on the zones page). */
    int velocitySpan() const noexcept { return width - keyWidth - 1; }
};

/** A zone's key and velocity ranges. */
struct ZoneRange
{
    std::int32_t minNote = 0;
    std::int32_t maxNote = 0;
    std::int32_t minVelocity = 0;
    std::int32_t maxVelocity = 127;

    bool operator== (const ZoneRange&) const = default;
};

/** What a drag on a zone does: an edge of the single selected zone, or a move. */
enum HoverMode : int
{
    none = -1,
    topEdge = 0,      // sets maxnote
    rightEdge = 1,    // sets maxvelocity
    bottomEdge = 2,   // sets minnote
    leftEdge = 3,     // sets minvelocity
    moveSelection = 256
};

Box zoneRect (const MapLayout& layout, const ZoneRange& range) noexcept;
/** The row's note; not clamped. */
int noteAtY (const MapLayout& layout, int y) noexcept;
int velocityAtX (const MapLayout& layout, int x) noexcept;
/** The strip one note wide where a file drop lands. */
Box dropRowRect (const MapLayout& layout, int note) noexcept;

/** The rectangle spanned by the lasso's anchor and the mouse, kept off the keys. */
Box lassoRect (const MapLayout& layout, int anchorX, int anchorY, int x, int y) noexcept;
/** A zone is caught when it lies wholly inside the lasso or both have area and overlap. */
bool lassoCatches (const Box& lasso, const Box& zone) noexcept;

/** Which edge of the single selected zone's rectangle (or its inside) the point is on. */
HoverMode edgeAt (const Box& zone, int x, int y) noexcept;
/** Drags an edge to the note or velocity under the mouse; false when nothing changed.
    Notes swap when they cross; velocities clamp to the opposite edge. */
bool dragEdge (ZoneRange& range, HoverMode mode, int note, int velocity) noexcept;

} // namespace SamplerGUI::ZoneMapGeometry
