#include "editor/ZoneMapFixture.h"

#include "engine/model/Part.h"
#include "gui/UISectionSamplerKeyboardListener.h"
#include "gui/zones/UIPageZones.h"
#include "support/TempDirectory.h"
#include "support/WavWriter.h"

using namespace SamplerGUI;
using TestSupport::MouseDriver;
using TestSupport::ZoneMapFixture;
using juce::ModifierKeys;

namespace
{
    // Section coordinates with lowestNote 36 and height 592: notes 60–62 fill
    // y 214–255, 64–66 y 158–199, 68–70 y 102–143; empty zone-map space below.
    const juce::Point<float> inA { 120, 235 };
    const juce::Point<float> inB { 120, 180 };
    const juce::Point<float> inC { 120, 120 };
    const juce::Point<float> empty { 100, 300 };
    const auto ctrl = ModifierKeys (ModifierKeys::leftButtonModifier | ModifierKeys::ctrlModifier);
    const auto rightButton = ModifierKeys (ModifierKeys::rightButtonModifier);

    constexpr juce::uint32 grey = 0xff808080, orange = 0xffff8040, red = 0xffff4040, white = 0xffffffff, black = 0xff000000;

    struct CountingListener : UISectionSamplerKeyboardListener
    {
        void zoneDeleted (std::size_t, SamplerEngine::Zone*) override {}
        void zoneSelectionChanged (UISectionSamplerKeyboard*) override { ++changes; }
        int changes = 0;
    };
}

TEST_F (ZoneMapFixture, ClickCtrlClickAndClickOnASelectedZone)
{
    auto* a = addZone ("a", 60, 62);
    auto* b = addZone ("b", 64, 66);
    auto* c = addZone ("c", 68, 70);

    struct Step { juce::Point<float> at; ModifierKeys mods; UISection::ZoneSet expected; };
    const Step steps[] = {
        { inA, ModifierKeys::leftButtonModifier, { a } },
        { inB, ctrl, { a, b } },                             // Ctrl-click adds
        { inB, ctrl, { a } },                                // and takes away again
        { inB, ctrl, { a, b } },
        { inA, ModifierKeys::leftButtonModifier, { a, b } }, // a plain click on a selected zone keeps the selection
        { inC, ModifierKeys::leftButtonModifier, { c } },
        { empty, ModifierKeys::leftButtonModifier, {} },     // empty space empties it
    };
    for (const auto& step : steps)
    {
        pressAndRelease (step.at, step.mods);
        EXPECT_EQ (keyboard().getSelection(), step.expected);
        EXPECT_EQ (sectionCopy(), step.expected);   // every section got it
    }
}

TEST_F (ZoneMapFixture, LassoCatchesZonesAndShowsAnAdditiveLassoWhileDragging)
{
    auto* a = addZone ("a", 60, 62);
    auto* b = addZone ("b", 64, 66);
    auto* c = addZone ("c", 68, 70);

    pressAndRelease (inC);
    press (empty);
    MouseDriver::drag (keyboard(), empty, { 150, 180 });
    EXPECT_TRUE (keyboard().isLassoActive());
    EXPECT_EQ (keyboard().getLassoRect(), juce::Rectangle<int> (100, 180, 50, 120));
    EXPECT_EQ (keyboard().getSelection(), zones ({ a, b }));   // a plain lasso replaces the selection
    MouseDriver::up (keyboard(), empty, { 150, 180 });
    EXPECT_FALSE (keyboard().isLassoActive());
    EXPECT_EQ (keyboard().getSelection(), zones ({ a, b }));

    pressAndRelease (inC);
    CountingListener counter;
    keyboard().addListener (&counter);
    press (empty, ctrl);
    for (float y : { 230.0f, 231.0f, 232.0f, 233.0f })   // the lasso catches a at the first step and then nothing new
        MouseDriver::drag (keyboard(), empty, { 150, y }, ctrl);
    EXPECT_EQ (counter.changes, 2);   // the press and the first catch: a drag that changes nothing is not published

    EXPECT_EQ (keyboard().getSelection(), zones ({ c }));
    EXPECT_EQ (keyboard().getSelectedZones(), zones ({ a, c }));
    EXPECT_EQ (sectionCopy(), zones ({ a, c }));
    EXPECT_TRUE (processor.getInstrument().getSoloState().contains (a));   // Solo sees the lasso too
    const auto image = paintKeyboard();
    EXPECT_EQ (pixel (image, 170, 250), orange);   // shown as selected while dragging
    EXPECT_NE (pixel (image, 125, 280), pixel (image, 80, 400));   // the lasso is drawn over the empty space

    MouseDriver::up (keyboard(), empty, { 150, 233 });
    EXPECT_EQ (keyboard().getSelection(), zones ({ a, c }));
    EXPECT_TRUE (keyboard().getSelectedZones() == zones ({ a, c }));
    EXPECT_NE (pixel (paintKeyboard(), 125, 280), pixel (image, 125, 280));   // the lasso is gone
}

TEST_F (ZoneMapFixture, EdgesOfASingleSelectedZone)
{
    auto* low = addZone ("low", 60, 64);             // y 186–255
    auto* high = addZone ("high", 70, 72, 40, 127);  // y 74–115, x 104–191

    pressAndRelease ({ 120, 220 });
    MouseDriver::move (keyboard(), { 120, 187 });
    EXPECT_EQ (keyboard().getHoverMode(), ZoneMapGeometry::topEdge);
    EXPECT_TRUE (keyboard().getMouseCursor() == juce::MouseCursor::TopEdgeResizeCursor);
    dragThrough ({ { 120, 187 }, { 120, 290 } });   // the top edge below the bottom, to note 57
    EXPECT_EQ (low->getMinNote(), 57);
    EXPECT_EQ (low->getMaxNote(), 60);
    EXPECT_EQ (low->getBaseNote(), 60);

    pressAndRelease ({ 150, 95 });
    EXPECT_EQ (keyboard().getSelection(), zones ({ high }));
    MouseDriver::move (keyboard(), { 191, 95 });
    EXPECT_EQ (keyboard().getHoverMode(), ZoneMapGeometry::rightEdge);
    EXPECT_TRUE (keyboard().getMouseCursor() == juce::MouseCursor::RightEdgeResizeCursor);
    dragThrough ({ { 191, 95 }, { 80, 95 } });   // the right edge left of the left edge
    EXPECT_EQ (high->getMinVelocity(), 40);
    EXPECT_EQ (high->getMaxVelocity(), 40);

    MouseDriver::move (keyboard(), { 104, 95 });
    EXPECT_EQ (keyboard().getHoverMode(), ZoneMapGeometry::leftEdge);   // a one-pixel-wide zone: left before right
    MouseDriver::move (keyboard(), { 30, 95 });
    EXPECT_EQ (keyboard().getHoverMode(), ZoneMapGeometry::none);
    EXPECT_TRUE (keyboard().getMouseCursor() == juce::MouseCursor::NormalCursor);
}

TEST_F (ZoneMapFixture, DraggingASelectionMovesItsKeyRanges)
{
    auto* a = addZone ("a", 60, 62);
    auto* b = addZone ("b", 64, 66);
    pressAndRelease (inA);
    pressAndRelease (inB, ctrl);

    MouseDriver::move (keyboard(), { 120, 214 });   // the top edge of a, but two zones are selected
    EXPECT_EQ (keyboard().getHoverMode(), ZoneMapGeometry::moveSelection);
    EXPECT_TRUE (keyboard().getMouseCursor() == juce::MouseCursor::DraggingHandCursor);

    press (inA);                                                // note 61
    MouseDriver::drag (keyboard(), inA, { 120, 193 });           // note 64: three rows up
    EXPECT_EQ (keyboard().getDragOffset(), 3);
    EXPECT_EQ (a->getMinNote(), 60);                             // nothing moves before the release
    EXPECT_EQ (keyboard().zoneRect (*a).getY(), 214 - 3 * 14);   // but it is drawn there
    MouseDriver::up (keyboard(), inA, { 120, 193 });

    EXPECT_EQ (a->getMinNote(), 63);
    EXPECT_EQ (a->getMaxNote(), 65);
    EXPECT_EQ (b->getMinNote(), 67);
    EXPECT_EQ (b->getMaxNote(), 69);
    EXPECT_EQ (a->getBaseNote(), 60);
    EXPECT_EQ (b->getBaseNote(), 64);
    EXPECT_EQ (keyboard().getDragOffset(), 0);
    EXPECT_EQ (keyboard().getSelection(), zones ({ a, b }));
}

TEST_F (ZoneMapFixture, ZonesAndKeysArePaintedInTheirColours)
{
    auto* a = addZone ("a", 60, 62);
    auto* later = addZone ("later", 61, 63);   // y 200–241, over a's upper rows
    addZone ("c", 68, 70);
    addZone ("hidden", 64, 66, 0, 127, 1);     // another layer

    EXPECT_EQ (keyboard().zoneAt (120, 230), a);   // the earlier zone is hit
    pressAndRelease ({ 120, 205 });
    EXPECT_EQ (keyboard().getSelection(), zones ({ later }));
    MouseDriver::move (keyboard(), inC);

    render ({ juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) });
    const auto image = paintKeyboard();
    EXPECT_EQ (pixel (image, 120, 230), orange);   // the later zone lies on top
    EXPECT_EQ (pixel (image, 170, 250), grey);
    EXPECT_EQ (pixel (image, 180, 110), red);      // sounding
    EXPECT_EQ (pixel (image, 64, 120), white);     // hovered: white outline
    EXPECT_EQ (pixel (image, 64, 250), black);
    EXPECT_EQ (pixel (image, 120, 180), 0xff102010u);   // the other layer's zone is not shown
    EXPECT_EQ (pixel (image, 50, 580), white);     // the C key at the bottom
    EXPECT_EQ (pixel (image, 10, 570), black);     // C# over it
    EXPECT_EQ (pixel (image, 50, 135), red);       // key 69, lit by the host note
    EXPECT_EQ (pixel (image, 50, 100), white);     // key 71

    const auto blackPixelsIn = [&image] (juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += pixel (image, x, y) == black ? 1 : 0;
        return count;
    };
    EXPECT_GT (blackPixelsIn ({ 40, 573, 22, 17 }), 10);   // "1 " on the C at the bottom, at its right
    EXPECT_EQ (blackPixelsIn ({ 40, 545, 22, 24 }), 0);    // no label on D

    pressAndRelease ({ 120, 230 });
    EXPECT_EQ (keyboard().getSelection(), zones ({ a }));
    EXPECT_EQ (pixel (paintKeyboard(), 120, 230), grey);   // the unselected later zone still on top
}
