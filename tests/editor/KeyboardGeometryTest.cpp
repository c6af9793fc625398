#include "editor/EditorFixture.h"

#include "gui/keyboard/KeyGeometry.h"
#include "gui/keyboard/UISectionSamplerKeyboard.h"
#include "gui/keyboard/ZoneMapGeometry.h"

namespace SamplerGUI::KeyGeometry
{
    void PrintTo (const Box& box, std::ostream* out) { *out << "(" << box.x << ", " << box.y << ", " << box.width << ", " << box.height << ")"; }
}

using namespace SamplerGUI;
using KeyGeometry::Box;
using TestSupport::EditorFixture;

namespace
{
    KeyGeometry::KeyLayout keys (int lowestNote) { return { 592, lowestNote, 28, 64 }; }
    ZoneMapGeometry::MapLayout map (int lowestNote = 36) { return { 192, 592, lowestNote, 28, 64 }; }
}

TEST (KeyGeometry, KeyRectanglesFollowTheLowestNote)
{
    struct Case { int lowest; int note; Box expected; };
    const Case cases[] = {
        { 36, 36, { 0, 571, 64, 21 } },   // C above a white B: flush with the bottom
        { 36, 37, { 0, 564, 32, 14 } },   // C#: half as wide, straddling C and D
        { 36, 38, { 0, 543, 64, 28 } },
        { 36, 48, { 0, 403, 64, 21 } },   // one octave (168 pixels) up
        { 38, 38, { 0, 571, 64, 28 } },   // D above the black C#: its lowest 7 pixels lie below
        { 38, 39, { 0, 564, 32, 14 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (KeyGeometry::keyRect (keys (c.lowest), c.note), c.expected) << c.lowest << " " << c.note;
}

TEST (KeyGeometry, NoteAtLetsBlackKeysWin)
{
    struct Case { int x; int y; int note; };
    const Case cases[] = {
        { 10, 575, 37 },   // C# over C
        { 40, 575, 36 },   // right of the black key: C
        { 10, 568, 37 },   // C# over D
        { 40, 568, 38 },
        { 63, 591, 36 },
        { 64, 580, -1 },   // the zone map
        { 10, 600, -1 },   // below the section
    };
    for (const auto& c : cases)
        EXPECT_EQ (KeyGeometry::noteAt (keys (36), c.x, c.y), c.note) << c.x << ", " << c.y;
}

TEST (KeyGeometry, NamesLabelsMaximumAndWheel)
{
    EXPECT_EQ (KeyGeometry::noteName (61), "C#");
    EXPECT_EQ (KeyGeometry::noteName (71), "B");
    EXPECT_EQ (KeyGeometry::octaveLabel (36), "1 ");
    EXPECT_EQ (KeyGeometry::octaveLabel (60), "3 ");
    EXPECT_EQ (KeyGeometry::octaveLabel (0), "-2 ");
    EXPECT_EQ (KeyGeometry::maxLowestNote (keys (36)), 87);

    struct Case { int from; float delta; int to; };
    const Case cases[] = { { 36, 1.0f, 38 }, { 40, 1.0f, 41 }, { 36, -1.0f, 35 }, { 0, -1.0f, 0 }, { 87, 1.0f, 87 }, { 50, 0.0f, 50 } };
    for (const auto& c : cases)
        EXPECT_EQ (KeyGeometry::scrolledLowestNote (c.from, c.delta, 87), c.to) << c.from << " " << c.delta;
}

TEST (ZoneMapGeometry, RectanglesRowsAndColumns)
{
    using ZoneMapGeometry::ZoneRange;
    EXPECT_EQ (ZoneMapGeometry::zoneRect (map(), ZoneRange { 60, 62, 0, 127 }), (Box { 64, 214, 128, 42 }));
    EXPECT_EQ (ZoneMapGeometry::zoneRect (map(), ZoneRange { 60, 62, 100, 127 }), (Box { 164, 214, 28, 42 }));
    EXPECT_EQ (ZoneMapGeometry::zoneRect (map (38), ZoneRange { 60, 60, 0, 0 }), (Box { 64, 270, 1, 14 }));

    EXPECT_EQ (ZoneMapGeometry::noteAtY (map(), 591), 36);
    EXPECT_EQ (ZoneMapGeometry::noteAtY (map(), 250), 60);
    EXPECT_EQ (ZoneMapGeometry::noteAtY (map(), 0), 78);   // not clamped
    EXPECT_EQ (ZoneMapGeometry::velocityAtX (map(), 10), 0);
    EXPECT_EQ (ZoneMapGeometry::velocityAtX (map(), 164), 99);
    EXPECT_EQ (ZoneMapGeometry::velocityAtX (map(), 400), 127);
}

TEST (ZoneMapGeometry, EdgesAndTheirDrags)
{
    using namespace ZoneMapGeometry;
    const Box zone { 64, 186, 128, 70 };
    EXPECT_EQ (edgeAt (zone, 100, 186), topEdge);
    EXPECT_EQ (edgeAt (zone, 100, 188), topEdge);
    EXPECT_EQ (edgeAt (zone, 100, 253), bottomEdge);
    EXPECT_EQ (edgeAt (zone, 64, 220), leftEdge);
    EXPECT_EQ (edgeAt (zone, 191, 220), rightEdge);
    EXPECT_EQ (edgeAt (zone, 100, 220), moveSelection);

    struct Case { HoverMode mode; int note; int velocity; ZoneRange expected; bool changed; };
    const ZoneRange start { 60, 64, 40, 100 };
    const Case cases[] = {
        { topEdge, 57, 0, { 57, 60, 40, 100 }, true },      // dragged below the bottom: swapped
        { topEdge, 64, 0, start, false },
        { bottomEdge, 66, 0, { 64, 66, 40, 100 }, true },
        { rightEdge, 0, 15, { 60, 64, 40, 40 }, true },     // left of the left edge: clamped
        { leftEdge, 0, 110, { 60, 64, 100, 100 }, true },
        { leftEdge, 0, 40, start, false },
    };
    for (const auto& c : cases)
    {
        auto range = start;
        EXPECT_EQ (dragEdge (range, c.mode, c.note, c.velocity), c.changed) << c.mode;
        EXPECT_EQ (range, c.expected) << c.mode;
    }
}

TEST (ZoneMapGeometry, LassoCatchesInsideAndOverlapping)
{
    using namespace ZoneMapGeometry;
    EXPECT_EQ (lassoRect (map(), 100, 300, 20, 180), (Box { 64, 180, 36, 120 }));   // kept off the keys
    const Box lasso { 100, 180, 50, 120 };
    EXPECT_TRUE (lassoCatches (lasso, { 64, 214, 128, 42 }));    // overlapping
    EXPECT_TRUE (lassoCatches (lasso, { 110, 200, 10, 10 }));    // inside
    EXPECT_FALSE (lassoCatches (lasso, { 64, 102, 128, 42 }));   // above
    EXPECT_TRUE (lassoCatches ({ 100, 180, 0, 0 }, { 100, 180, 0, 0 }));
    EXPECT_FALSE (lassoCatches ({ 100, 180, 0, 0 }, { 64, 102, 128, 200 }));   // an empty lasso overlaps nothing
}

TEST_F (EditorFixture, KeyboardGeometryOnTheZonesPage)
{
    auto& kb = keyboard();
    EXPECT_EQ (kb.getMaxLowestNote(), 87);
    EXPECT_EQ (kb.keyRect (36), juce::Rectangle<int> (0, 571, 64, 21));
    EXPECT_EQ (kb.keyColour (37), juce::Colour (0xff000000));
    EXPECT_EQ (kb.noteAt (10, 575), 37);
    EXPECT_EQ (kb.noteAt (100, 575), -1);

    const auto wheel = [&kb] (float delta)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = delta;
        kb.mouseWheelMove (TestSupport::MouseDriver::event (kb, { 10, 10 }, { 10, 10 }), details);
        return kb.getLowestNote();
    };
    EXPECT_EQ (wheel (1.0f), 38);
    EXPECT_EQ (kb.keyRect (38), juce::Rectangle<int> (0, 571, 64, 28));
    EXPECT_EQ (wheel (-1.0f), 36);
    EXPECT_EQ (wheel (-1.0f), 35);
}
