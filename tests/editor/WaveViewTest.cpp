#include "editor/ZoneSelection.h"
#include "support/TestZones.h"

#include "gui/wave/UISectionWaveView.h"
#include "gui/wave/WaveInfoText.h"
#include "gui/wave/WaveViewMath.h"

using TestSupport::EditorFixture;
using TestSupport::MouseDriver;
using SamplerGUI::WaveViewMath::Span;
using TestSupport::addAndSelect;

namespace
{
    // The wave view sits at (196, 0) of the zones page, which sits at (0, 32) of the editor.
    constexpr int viewLeft = 196;
    constexpr int viewTop = 32;
    constexpr juce::uint32 red = 0xffff0000;
    constexpr juce::uint32 white = 0xffffffff;
    constexpr juce::uint32 yellow = 0xffffff00;

    class WaveViewTest : public EditorFixture
    {
    protected:
        SamplerGUI::UISectionWaveView& view() { return page().getWaveView(); }
        juce::uint32 viewPixel (const juce::Image& image, int x, int y) { return pixel (image, viewLeft + x, viewTop + y); }

        bool columnHasColour (const juce::Image& image, int y, juce::uint32 colour)
        {
            for (int x = 0; x < view().getWidth(); ++x)
                if (viewPixel (image, x, y) == colour)
                    return true;
            return false;
        }

        /** The strongest red of a pixel and its neighbours above and below (the cross is smoothed). */
        int reddest (const juce::Image& image, int x, int y)
        {
            int most = 0;
            for (int row = y - 1; row <= y + 1; ++row)
                most = std::max (most, int ((viewPixel (image, x, row) >> 16) & 0xff) - int ((viewPixel (image, x, row) >> 8) & 0xff));
            return most;
        }

        juce::Point<float> at (int x, int y = 60) { return { float (x), float (y) }; }

        void dragInWave (int fromX, int toX)
        {
            MouseDriver::move (view(), at (fromX));
            MouseDriver::down (view(), at (fromX));
            MouseDriver::drag (view(), at (fromX), at (toX));
            MouseDriver::up (view(), at (fromX), at (toX));
        }
    };
}

TEST (WaveInfoText, SizesLengthsRatesAndFormats)
{
    using namespace SamplerGUI::WaveInfoText;
    const std::pair<std::uint32_t, const char*> sizes[] = {
        { 0, "0 Bytes" }, { 1023, "1023 Bytes" }, { 1024, "1.000 KB" }, { 352800, "344.531 KB" },
        { 1048575, "1023.999 KB" }, { 1048576, "1.000 MB" }, { 3u * 1048576u / 2u, "1.500 MB" },
    };
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ (bytesText (bytes), text) << bytes;

    EXPECT_EQ (sizeText (16, 2, 88200), "344.531 KB");
    EXPECT_EQ (sizeText (8, 1, 1023), "1023 Bytes");
    EXPECT_EQ (lengthText (88200, 44100), "2.000s");
    EXPECT_EQ (rateText (44100), "44.1kHz");
    EXPECT_EQ (rateText (48000), "48.0kHz");
    EXPECT_EQ (formatText (16, 2), "16bit 2ch");
    EXPECT_EQ (formatText (24, 1), "24bit 1ch");
    EXPECT_EQ (formatText (32, 2, true), "32bit float 2ch");
}

TEST (WaveViewMath, FramesColumnsBandsAndZoomSteps)
{
    using namespace SamplerGUI::WaveViewMath;
    const Span whole { 0, 99 };
    EXPECT_EQ (xOfFrame (whole, 828, 0), 1);
    EXPECT_EQ (xOfFrame (whole, 828, 99), 99 * 826 / 100 + 1);
    EXPECT_EQ (frameAtX (whole, 828, 0), 0);
    EXPECT_EQ (frameAtX (whole, 828, 826), 99);
    EXPECT_EQ (zoomIn (whole), (Span { 24, 75 }));
    EXPECT_EQ (zoomOut ({ 24, 75 }, 100), whole);
    EXPECT_EQ (zoomIn ({ 42, 57 }), (Span { 42, 57 }));
    EXPECT_EQ (zoomOut ({ 0, 1 }, 100), (Span { 0, 1 }));   // nothing to add on either side

    // Band centres of a wave area 174 pixels tall.
    EXPECT_EQ (bandCentre (0, 1, 174), 87);
    EXPECT_EQ (bandCentre (0, 2, 174), 43);
    EXPECT_EQ (bandCentre (1, 2, 174), 130);
    EXPECT_EQ (sampleOffset (0.5f, 1, 174), 43);
    EXPECT_EQ (sampleOffset (-0.5f, 2, 174), -21);
}

TEST_F (WaveViewTest, InformationLineOfTheSelectedWave)
{
    addAndSelect (editor(), TestSupport::zoneWithWave (TestSupport::flatWave (2, 88200, 0, 44100), "drum loop"));
    const auto texts = view().getInfoTexts();
    EXPECT_EQ (texts[0], "drum loop");
    EXPECT_EQ (texts[1], "344.531 KB");
    EXPECT_EQ (texts[2], "2.000s");
    EXPECT_EQ (texts[3], "44.1kHz");
    EXPECT_EQ (texts[4], "16bit 2ch");
}

TEST_F (WaveViewTest, ZoomButtonsRangeDragAndScrollBar)
{
    addAndSelect (editor(), TestSupport::makeZone ({ .frames = 100 }));
    ASSERT_EQ (view().getBounds(), juce::Rectangle<int> (196, 0, 828, 196));
    EXPECT_EQ (view().getShownSpan(), (Span { 0, 99 }));
    EXPECT_EQ (view().getZoomInButton().getBounds(), juce::Rectangle<int> (772, 182, 14, 14));
    EXPECT_EQ (view().getShowAllButton().getBounds(), juce::Rectangle<int> (814, 182, 14, 14));
    EXPECT_EQ (view().getScrollBar().getBounds(), juce::Rectangle<int> (0, 174, 828, 8));

    click (view().getZoomInButton());
    EXPECT_EQ (view().getShownSpan(), (Span { 24, 75 }));
    EXPECT_EQ (view().getScrollBar().getCurrentRange(), juce::Range<double> (24, 75));
    click (view().getZoomOutButton());
    EXPECT_EQ (view().getShownSpan(), (Span { 0, 99 }));

    for (int i = 0; i < 3; ++i)
        click (view().getZoomInButton());
    EXPECT_EQ (view().getShownSpan(), (Span { 42, 57 }));   // 16 frames: "+" does no more
    click (view().getShowAllButton());
    EXPECT_EQ (view().getShownSpan(), (Span { 0, 99 }));

    dragInWave (100, 300);
    const Span marked { SamplerGUI::WaveViewMath::frameAtX ({ 0, 99 }, 828, 100), SamplerGUI::WaveViewMath::frameAtX ({ 0, 99 }, 828, 300) };
    EXPECT_EQ (view().getMarkedRange(), marked);
    click (view().getZoomToRangeButton());
    EXPECT_EQ (view().getShownSpan(), marked);
    EXPECT_EQ (view().getMarkedRange(), (Span { -1, -1 }));

    dragInWave (200, 200);   // a click without movement marks nothing
    EXPECT_EQ (view().getMarkedRange(), (Span { -1, -1 }));

    view().getScrollBar().setCurrentRangeStart (50, juce::sendNotificationSync);
    EXPECT_EQ (view().getShownSpan(), (Span { 50, 50 + marked.end - marked.start }));
    view().getScrollBar().setCurrentRangeStart (1000, juce::sendNotificationSync);   // stops at the last frame
    EXPECT_EQ (view().getShownSpan(), (Span { 99 - (marked.end - marked.start), 99 }));

    keyboard().selectZonesOfLayer (-1);   // a new selection shows the whole wave again
    EXPECT_EQ (view().getShownSpan(), (Span { 0, 99 }));
}

TEST_F (WaveViewTest, OneBandPerChannelAndTheCrossForOtherSelections)
{
    struct Case
    {
        std::uint16_t channels;
        std::vector<int> centreRows;
        std::vector<int> traceRows;
        int plainRow;   // neither a centre nor a trace
    };
    // A flat wave at half scale: its trace runs gh × 0.5 / channels / 2 below each centre (gh = 174).
    const Case cases[] = { { 1, { 87 }, { 130 }, 43 }, { 2, { 43, 130 }, { 64, 151 }, 87 } };
    for (std::size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        editor().selectPart (i);
        addAndSelect (editor(), TestSupport::zoneWithWave (TestSupport::flatWave (c.channels, 5000, 16384)));
        const auto image = snapshot();
        for (const int x : { 100, 400, 700 })
        {
            for (const int row : c.centreRows)
                EXPECT_EQ (viewPixel (image, x, row), red) << int (c.channels) << " channels, row " << row;
            for (const int row : c.traceRows)
                EXPECT_EQ (viewPixel (image, x, row), white) << int (c.channels) << " channels, row " << row;
            EXPECT_NE (viewPixel (image, x, c.plainRow), red);
            EXPECT_NE (viewPixel (image, x, c.plainRow), white);
        }
        EXPECT_TRUE (view().getScrollBar().isVisible());
        EXPECT_TRUE (view().getZoomInButton().isVisible());
    }

    // Two zones: the red cross, no buttons and no scroll bar.
    addAndSelect (editor(), TestSupport::zoneWithWave (TestSupport::flatWave (2, 5000, 16384)));
    ASSERT_EQ (keyboard().getSelectedZones().size(), 2u);
    const auto image = snapshot();
    const int gh = view().getWaveHeight();
    for (const int x : { 100, 414, 700 })
    {
        const int y = x * gh / view().getWidth();
        EXPECT_GE (reddest (image, x, y), 0x80) << x;
        EXPECT_GE (reddest (image, x, gh - y), 0x80) << x;
        EXPECT_EQ (reddest (image, x, y + 20), 0) << x;
        EXPECT_NE (viewPixel (image, x, 130), white);   // no wave
    }
    for (juce::Component* child : { (juce::Component*) &view().getScrollBar(), (juce::Component*) &view().getZoomInButton(),
                                    (juce::Component*) &view().getZoomOutButton(), (juce::Component*) &view().getZoomToRangeButton(),
                                    (juce::Component*) &view().getShowAllButton() })
        EXPECT_FALSE (child->isVisible());
    EXPECT_EQ (view().getInfoTexts()[1], "19.531 KB");   // the mouse and texts still see the representative
}

TEST_F (WaveViewTest, LoopMarkersShowOnlyInsideTheShownSpan)
{
    auto wave = TestSupport::flatWave (1, 1000, 0);
    wave->setLoopStart (100);
    wave->setLoopEnd (800);
    auto& loopWave = *addAndSelect (editor(), TestSupport::zoneWithWave (std::move (wave)))->getWave();

    const auto markerColumns = [this] (const juce::Image& image) {
        std::vector<int> columns;
        for (int x = 0; x < view().getWidth(); ++x)
            if (viewPixel (image, x, 100) == yellow)
                columns.push_back (x);
        return columns;
    };
    const int xs = SamplerGUI::WaveViewMath::xOfFrame ({ 0, 999 }, 828, 100);
    const int xe = SamplerGUI::WaveViewMath::xOfFrame ({ 0, 999 }, 828, 800);
    auto image = snapshot();
    EXPECT_EQ (markerColumns (image), (std::vector<int> { xs, xe }));
    EXPECT_EQ (viewPixel (image, xs + 3, 2), yellow);   // the start flag points right
    EXPECT_EQ (viewPixel (image, xe - 3, 2), yellow);   // the end flag points left

    // A loop through the last frame: its end marker at the right edge, inside the view's frame.
    loopWave.setLoopEnd (1000);
    EXPECT_EQ (markerColumns (snapshot()), (std::vector<int> { xs, 828 - 2 }));
    loopWave.setLoopEnd (800);

    click (view().getZoomInButton());   // frames 249 … 750: neither loop point
    ASSERT_EQ (view().getShownSpan(), (Span { 249, 750 }));
    image = snapshot();
    EXPECT_TRUE (markerColumns (image).empty());
    EXPECT_FALSE (columnHasColour (image, 2, yellow));
}

TEST_F (WaveViewTest, LoopMarkerDragsStayInsideTheWaveAndExchangeWhenCrossing)
{
    auto wave = TestSupport::flatWave (1, 1000, 0);
    wave->setLoopStart (100);
    wave->setLoopEnd (800);
    auto* zone = addAndSelect (editor(), TestSupport::zoneWithWave (std::move (wave)));
    auto& loop = *zone->getWave();
    const Span whole { 0, 999 };
    const auto column = [] (int frame) { return SamplerGUI::WaveViewMath::xOfFrame ({ 0, 999 }, 828, frame); };
    const auto frameAt = [whole] (int x) { return std::uint32_t (SamplerGUI::WaveViewMath::frameAtX (whole, 828, x)); };

    // Grab the start marker and carry it past the end marker, on past the wave's end, then back.
    const auto grab = at (column (100));
    MouseDriver::move (view(), grab);
    MouseDriver::down (view(), grab);
    struct Step
    {
        int x;
        std::uint32_t start, end;
    };
    const Step steps[] = {
        { column (400), frameAt (column (400)), 800 },
        { column (900), 800, frameAt (column (900)) },   // crossed: the dragged marker is now the end
        { 5000, 800, 1000 },                             // beyond the view: after the last frame, a loop through it
        { -300, 0, 800 },                                // crossed back, before the first frame
        { column (850), 800, frameAt (column (850)) },
    };
    for (const auto& step : steps)
    {
        MouseDriver::drag (view(), grab, at (step.x));
        EXPECT_EQ (loop.getLoopStart(), step.start) << step.x;
        EXPECT_EQ (loop.getLoopEnd(), step.end) << step.x;
        EXPECT_LE (loop.getLoopStart(), loop.getLoopEnd());
        EXPECT_LE (loop.getLoopEnd(), 1000u);
    }
    MouseDriver::up (view(), grab, at (column (850)));
    EXPECT_EQ (view().getMarkedRange(), (Span { -1, -1 }));   // a marker drag marks no range
}
