#include "gui/keyboard/ZoneMapGeometry.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace SamplerGUI::ZoneMapGeometry
{

namespace
{
    constexpr int edgeGrip = 3;   // rows of pixels inside the top and bottom edges that grab them
    constexpr int maxVelocity = 127;
}

Box zoneRect (const MapLayout& layout, const ZoneRange& range) noexcept
{
    const int span = layout.velocitySpan();
    return { layout.keyWidth + range.minVelocity * span / maxVelocity,
             layout.height - layout.keyUnit * (range.maxNote - layout.lowestNote + 1) / 2,
             (range.maxVelocity - range.minVelocity) * span / maxVelocity + 1,
             (range.maxNote - range.minNote + 1) * layout.rowHeight() };
}

int noteAtY (const MapLayout& layout, int y) noexcept
{
    return (layout.height - y) / layout.rowHeight() + layout.lowestNote;
}

int velocityAtX (const MapLayout& layout, int x) noexcept
{
    const int columns = layout.width - layout.keyWidth;
    if (columns <= 0)
        return 0;
    return std::min (std::max (x - layout.keyWidth, 0), columns) * maxVelocity / columns;
}

Box dropRowRect (const MapLayout& layout, int note) noexcept
{
    return { layout.keyWidth, layout.height - layout.keyUnit * (note - layout.lowestNote + 1) / 2,
             layout.velocitySpan() + 1, layout.rowHeight() };
}

Box lassoRect (const MapLayout& layout, int anchorX, int anchorY, int x, int y) noexcept
{
    x = std::max (x, layout.keyWidth);
    return { std::min (x, anchorX), std::min (y, anchorY), std::abs (x - anchorX), std::abs (y - anchorY) };
}

bool lassoCatches (const Box& lasso, const Box& zone) noexcept
{
    const bool inside = zone.x >= lasso.x && zone.y >= lasso.y
                        && zone.x + zone.width <= lasso.x + lasso.width && zone.bottom() <= lasso.bottom();
    const bool bothHaveArea = lasso.width > 0 && lasso.height > 0 && zone.width > 0 && zone.height > 0;
    const bool overlap = zone.x < lasso.x + lasso.width && lasso.x < zone.x + zone.width
                         && zone.y < lasso.bottom() && lasso.y < zone.bottom();
    return inside || (bothHaveArea && overlap);
}

HoverMode edgeAt (const Box& zone, int x, int y) noexcept
{
    if (zone.y <= y && y < zone.y + edgeGrip)
        return topEdge;
    if (zone.bottom() - edgeGrip <= y && y < zone.bottom())
        return bottomEdge;
    if (x == zone.x)
        return leftEdge;
    if (x == zone.x + zone.width - 1)
        return rightEdge;
    return moveSelection;
}

bool dragEdge (ZoneRange& range, HoverMode mode, int note, int velocity) noexcept
{
    const ZoneRange before = range;
    switch (mode)
    {
        case topEdge:
            if (note == range.maxNote)
                break;
            range.maxNote = note;
            if (range.maxNote < range.minNote)
                std::swap (range.minNote, range.maxNote);
            break;
        case bottomEdge:
            range.minNote = note;
            if (range.maxNote < range.minNote)
                std::swap (range.minNote, range.maxNote);
            break;
        case rightEdge:
            if (velocity != range.maxVelocity)
                range.maxVelocity = std::max (velocity, range.minVelocity);
            break;
        case leftEdge:
            if (velocity != range.minVelocity)
                range.minVelocity = std::min (velocity, range.maxVelocity);
            break;
        default:
            break;
    }
    return ! (range == before);
}

} // namespace SamplerGUI::ZoneMapGeometry
