#include "gui/wave/UISectionWaveView.h"

#include "engine/wave/WaveFile.h"
#include "engine/zone/Zone.h"
#include "gui/framework/EditorColours.h"
#include "gui/wave/WaveInfoText.h"
#include "gui/wave/WaveViewButton.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace SamplerGUI
{

namespace
{
    constexpr int buttonSize = WaveViewButton::size;
    constexpr int scrollBarHeight = 8;
    constexpr int infoHeight = 14;
    constexpr int infoTextWidth = 128;
    constexpr int markerGrab = 4;
    constexpr float flagSize = 12.0f;
    constexpr std::array<int, 5> infoTextX { 8, 192, 320, 500, 560 };

    juce::Path triangle (float x1, float y1, float x2, float y2, float x3, float y3)
    {
        juce::Path path;
        path.addTriangle (x1, y1, x2, y2, x3, y3);
        return path;
    }
}

UISectionWaveView::UISectionWaveView (UIPage& owner) : UISection (owner, {})
{
    for (auto* button : { &zoomToRangeButton, &showAllButton, &zoomInButton, &zoomOutButton })
    {
        button->setButtonText (button->getName());
        button->addListener (this);
        addAndMakeVisible (*button);
    }
    setTooltips ({
        { zoomToRangeButton, "Zoom to the loop" },
        { showAllButton, "Show the whole sample" },
        { zoomInButton, "Zoom in" },
        { zoomOutButton, "Zoom out" },
    });
    scrollBar.setAutoHide (false);   // shown exactly while one zone is selected, even with the whole wave in view
    scrollBar.addListener (this);
    addAndMakeVisible (scrollBar);
}

UISectionWaveView::~UISectionWaveView()
{
    scrollBar.removeListener (this);
}

void UISectionWaveView::resized()
{
    UISection::resized();
    const int w = getWidth();
    const int h = getHeight();
    zoomInButton.setBounds (w - 4 * buttonSize, h - buttonSize, buttonSize, buttonSize);
    zoomOutButton.setBounds (w - 3 * buttonSize, h - buttonSize, buttonSize, buttonSize);
    zoomToRangeButton.setBounds (w - 2 * buttonSize, h - buttonSize, buttonSize, buttonSize);
    showAllButton.setBounds (w - buttonSize, h - buttonSize, buttonSize, buttonSize);
    scrollBar.setBounds (0, getWaveHeight(), w, scrollBarHeight);
}

SamplerEngine::WaveFile* UISectionWaveView::currentWave() const
{
    auto* zone = getRepresentativeZone();
    return zone != nullptr ? zone->getWave() : nullptr;
}

int UISectionWaveView::numFrames() const
{
    auto* wave = currentWave();
    return wave != nullptr ? wave->getNumSamples() : 0;
}

WaveViewMath::Span UISectionWaveView::shownSpan (int frames) const noexcept
{
    if (viewStart == -1 || viewEnd == -1)
        return { 0, std::max (0, frames - 1) };
    return { viewStart, viewEnd };
}

WaveViewMath::Span UISectionWaveView::getShownSpan() const
{
    const auto access = getContext().access();
    return shownSpan (access ? numFrames() : 0);
}

void UISectionWaveView::refresh()
{
    rangeDragging = false;
    rangeStart = rangeEnd = -1;
    viewStart = viewEnd = -1;

    const auto access = getContext().access();
    const bool single = access && selectedZones.size() == 1;
    showControls (single);

    if (single)
    {
        const int frames = numFrames();
        scrollBar.setRangeLimits (0.0, std::max (0, frames - 1), juce::dontSendNotification);
        showScrollRange (shownSpan (frames));
    }
    repaint();
}

void UISectionWaveView::showScrollRange (WaveViewMath::Span span)
{
    // The bar's range ends at the last shown frame and its limits at the
    // wave's last frame, so what it reports back through scrollBarMoved is
    // the span itself and never reaches past the wave.
    scrollBar.setCurrentRange (span.start, span.end - span.start);
}

void UISectionWaveView::scrollBarMoved (juce::ScrollBar* bar, double)
{
    const auto range = bar->getCurrentRange();
    viewStart = static_cast<int> (range.getStart());
    viewEnd = static_cast<int> (range.getEnd());
    repaint();
}

void UISectionWaveView::setShownSpan (WaveViewMath::Span span)
{
    viewStart = span.start;
    viewEnd = span.end;
    showScrollRange (span);
    repaint();
}

void UISectionWaveView::buttonClicked (juce::Button* button)
{
    const auto access = getContext().access();
    if (! access || currentWave() == nullptr)
        return;
    const int frames = numFrames();
    const auto span = shownSpan (frames);

    if (button == &zoomInButton)
        setShownSpan (WaveViewMath::zoomIn (span));
    else if (button == &zoomOutButton)
        setShownSpan (WaveViewMath::zoomOut (span, frames));
    else if (button == &showAllButton)
    {
        setShownSpan ({ 0, std::max (0, frames - 1) });
        viewStart = viewEnd = -1;
    }
    else if (button == &zoomToRangeButton && rangeStart != -1 && rangeEnd != -1)
    {
        const WaveViewMath::Span marked { std::min (rangeStart, rangeEnd), std::max (rangeStart, rangeEnd) };
        rangeStart = rangeEnd = -1;
        setShownSpan (marked);
    }
}

// Painting

void UISectionWaveView::paint (juce::Graphics& g)
{
    const auto access = getContext().access();
    auto* wave = access && selectedZones.size() == 1 ? currentWave() : nullptr;
    if (wave != nullptr)
        paintWave (g, *wave);
    else
        paintCross (g);

    g.setColour (EditorColours::waveFrame);
    g.drawRect (0, 0, getWidth(), getWaveHeight(), 1);
}

void UISectionWaveView::paintCross (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto gh = static_cast<float> (getWaveHeight());
    g.setColour (EditorColours::noSingleZoneCross);
    g.drawLine (0.0f, 0.0f, w, gh);
    g.drawLine (w, 0.0f, 0.0f, gh);
}

void UISectionWaveView::paintWave (juce::Graphics& g, const SamplerEngine::WaveFile& wave)
{
    const auto span = shownSpan (wave.getNumSamples());
    paintMarkedRange (g, span);
    if (wave.getNumSamples() > 0)
        for (int channel = 0; channel < wave.getNumChannels(); ++channel)
            paintChannel (g, wave, channel, span);
    paintInfoLine (g);
    paintLoopMarkers (g, wave, span);

    const int gh = getWaveHeight();
    g.setColour (EditorColours::waveFrame);
    g.drawRect (0, gh - 1, getWidth(), scrollBarHeight + 2, 1);
    g.drawRect (0, gh + scrollBarHeight, getWidth(), infoHeight, 1);
}

void UISectionWaveView::paintMarkedRange (juce::Graphics& g, WaveViewMath::Span span)
{
    if (rangeStart == -1 || rangeEnd == -1)
        return;
    const int left = WaveViewMath::xOfFrame (span, getWidth(), std::min (rangeStart, rangeEnd));
    const int right = WaveViewMath::xOfFrame (span, getWidth(), std::max (rangeStart, rangeEnd));
    g.setColour (EditorColours::waveMarkedRange);
    g.fillRect (left, 0, right - left, getWaveHeight());
}

void UISectionWaveView::paintChannel (juce::Graphics& g, const SamplerEngine::WaveFile& wave, int channel, WaveViewMath::Span span)
{
    const int w = getWidth();
    const int gh = getWaveHeight();
    const int channels = wave.getNumChannels();
    const int cy = WaveViewMath::bandCentre (channel, channels, gh);

    g.setColour (EditorColours::waveCentreLine);
    g.drawHorizontalLine (cy, 0.0f, static_cast<float> (w));

    // One frame per column: the cost follows the width, never the wave's
    // length. Each step from one column's value to the next is drawn as the
    // pixel run it crosses in that column, so a flat stretch fills one row.
    g.setColour (EditorColours::waveTrace);
    int previous = 0;
    for (int x = 0; x <= w - 3; ++x)
    {
        const auto frame = static_cast<std::uint32_t> (WaveViewMath::frameAtX (span, w, x));
        const int offset = WaveViewMath::sampleOffset (wave.getSample (channel, frame), channels, gh);
        if (x > 0)
            g.drawVerticalLine (x, static_cast<float> (cy + std::min (previous, offset)),
                                static_cast<float> (cy + std::max (previous, offset) + 1));
        previous = offset;
    }
}

std::array<juce::String, 5> UISectionWaveView::getInfoTexts() const
{
    const auto access = getContext().access();
    auto* zone = access ? getRepresentativeZone() : nullptr;
    auto* wave = zone != nullptr ? zone->getWave() : nullptr;
    if (wave == nullptr)
        return {};

    const int bits = wave->getBitsPerSample();
    const int channels = wave->getNumChannels();
    const int frames = wave->getNumSamples();
    return { juce::String (zone->getName()),
             WaveInfoText::sizeText (bits, channels, frames),
             WaveInfoText::lengthText (frames, wave->getSampleRate()),
             WaveInfoText::rateText (wave->getSampleRate()),
             WaveInfoText::formatText (bits, channels, wave->cameFromFloat()) };
}

juce::Rectangle<int> UISectionWaveView::getInfoTextArea() const noexcept
{
    // Inside the line's frame: the frame's rows are drawn over the line.
    return { 0, getWaveHeight() + scrollBarHeight + 1, getWidth(), infoHeight - 2 };
}

juce::Font UISectionWaveView::getInfoFont() const
{
    // A font's height is its ascent and descent together: at the area's
    // height every glyph, an underscore's stroke too, lies inside it.
    return juce::Font (static_cast<float> (getInfoTextArea().getHeight()));
}

void UISectionWaveView::paintInfoLine (juce::Graphics& g)
{
    const auto texts = getInfoTexts();
    const auto font = getInfoFont();
    // Glyphs are drawn on whole-pixel baselines; this one is the lowest that
    // keeps the font's descent, where an underscore's stroke lies, inside
    // the area (a centred line would be rounded onto the frame).
    const int baseline = getInfoTextArea().getBottom() - static_cast<int> (std::ceil (font.getDescent()));
    g.setColour (EditorColours::waveText);
    for (std::size_t i = 0; i < texts.size(); ++i)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addCurtailedLineOfText (font, texts[i], static_cast<float> (infoTextX[i]), static_cast<float> (baseline),
                                       static_cast<float> (infoTextWidth), true);
        glyphs.draw (g);
    }
}

void UISectionWaveView::paintLoopMarkers (juce::Graphics& g, const SamplerEngine::WaveFile& wave, WaveViewMath::Span span)
{
    const auto gh = static_cast<float> (getWaveHeight());
    const auto start = static_cast<std::int64_t> (wave.getLoopStart());
    const auto end = static_cast<std::int64_t> (wave.getLoopEnd());
    g.setColour (EditorColours::loopMarker);

    if (span.start <= start && start <= span.end)
    {
        const int x = WaveViewMath::xOfFrame (span, getWidth(), static_cast<int> (start));
        const auto fx = static_cast<float> (x);
        g.drawVerticalLine (x, 0.0f, gh);
        g.fillPath (triangle (fx, 0.0f, fx + flagSize, 0.0f, fx, flagSize));
    }
    // The end marks where voices wrap, after frame end - 1: a loop through the
    // last shown frame has its end marker at the right edge.
    if (span.start <= end && end <= static_cast<std::int64_t> (span.end) + 1)
    {
        // Kept inside the frame the view draws around the wave.
        const int x = std::min (WaveViewMath::xOfFrame (span, getWidth(), static_cast<int> (end)), getWidth() - 2);
        const auto fx = static_cast<float> (x);
        g.drawVerticalLine (x, 0.0f, gh);
        g.fillPath (triangle (fx, 0.0f, fx - flagSize, 0.0f, fx, flagSize));
    }
}

// Mouse

void UISectionWaveView::mouseMove (const juce::MouseEvent& event)
{
    loopStartHot = loopEndHot = false;
    const auto access = getContext().access();
    auto* wave = access ? currentWave() : nullptr;
    if (wave == nullptr)
        return;

    const auto span = shownSpan (wave->getNumSamples());
    const int xs = WaveViewMath::xOfFrame (span, getWidth(), static_cast<int> (wave->getLoopStart()));
    const int xe = WaveViewMath::xOfFrame (span, getWidth(), static_cast<int> (wave->getLoopEnd()));
    const int x = event.x;
    const bool inWave = event.y >= 0 && event.y < getWaveHeight();

    if (inWave && xs - markerGrab <= x && x < xs + markerGrab)
    {
        setMouseCursor (juce::MouseCursor::LeftEdgeResizeCursor);
        loopStartHot = true;
    }
    else if (inWave && xe - markerGrab <= x && x < xe + markerGrab)
    {
        setMouseCursor (juce::MouseCursor::RightEdgeResizeCursor);
        loopEndHot = true;
    }
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void UISectionWaveView::mouseDown (const juce::MouseEvent& event)
{
    const auto access = getContext().access();
    auto* wave = access ? currentWave() : nullptr;
    if (wave == nullptr || loopStartHot || loopEndHot || event.y > getHeight() - infoHeight)
        return;

    const int frames = wave->getNumSamples();
    rangeDragging = true;
    rangeStart = rangeEnd = WaveViewMath::clampFrame (WaveViewMath::frameAtX (shownSpan (frames), getWidth(), event.x), frames);
}

void UISectionWaveView::mouseDrag (const juce::MouseEvent& event)
{
    if (! rangeDragging && ! loopStartHot && ! loopEndHot)
        return;
    const auto access = getContext().access();
    auto* wave = access ? currentWave() : nullptr;
    if (wave == nullptr)
        return;

    const int frames = wave->getNumSamples();
    const int frame = WaveViewMath::frameAtX (shownSpan (frames), getWidth(), event.x);
    if (rangeDragging)
        rangeEnd = WaveViewMath::clampFrame (frame, frames);
    else   // one step of the undo history for the whole drag of a marker
        editZones ({ getRepresentativeZone() }, &loopStartHot, [this, wave, frame] (SamplerEngine::Zone&) { moveLoopPoint (*wave, frame); });
    repaint();
}

void UISectionWaveView::moveLoopPoint (SamplerEngine::WaveFile& wave, int frame)
{
    const auto start = static_cast<int> (wave.getLoopStart());
    const auto end = static_cast<int> (wave.getLoopEnd());
    // The end marker may go one past the last frame: the loop then runs through it.
    const int frames = wave.getNumSamples();
    const int moved = loopEndHot && frame >= frames ? frames : WaveViewMath::clampFrame (frame, frames);
    int newStart = loopStartHot ? moved : start;
    int newEnd = loopStartHot ? end : moved;
    if (newEnd < newStart)
    {
        // Crossed: the points exchange, and the marker under the mouse goes on
        // being the one that moves, so the point left behind stays put.
        std::swap (newStart, newEnd);
        std::swap (loopStartHot, loopEndHot);
    }

    // Voices read the points while they change: store them in the order that
    // never shows them a loop whose end lies before its start.
    if (newEnd >= start)
    {
        wave.setLoopEnd (newEnd);
        wave.setLoopStart (newStart);
    }
    else
    {
        wave.setLoopStart (newStart);
        wave.setLoopEnd (newEnd);
    }
}

void UISectionWaveView::mouseUp (const juce::MouseEvent&)
{
    rangeDragging = false;
    if (rangeEnd == rangeStart)
        rangeStart = rangeEnd = -1;
    repaint();
}

} // namespace SamplerGUI
