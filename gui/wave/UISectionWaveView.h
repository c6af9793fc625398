#pragma once

#include "gui/framework/UISection.h"
#include "gui/wave/WaveViewButton.h"
#include "gui/wave/WaveViewMath.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace SamplerEngine
{
class WaveFile;
}

namespace SamplerGUI
{

/** The wave of the one selected zone, one band per channel, with its loop
    markers and a line about the wave (name, size, length, rate, format). "+",
    "-", "Z", "A" (drawn as glyphs: plus, minus, a marked stretch in
    brackets, a double arrow), the scroll bar and a range drag zoom and
    scroll; dragging a marker moves that loop point. With no zone or several it shows a red cross.

    The mouse acts on the representative zone's wave whenever a zone is
    selected. Every paint and mouse action holds the editor's access. */
class UISectionWaveView : public UISection,
                          public juce::Button::Listener,
                          public juce::ScrollBar::Listener
{
public:
    explicit UISectionWaveView (UIPage& page);
    ~UISectionWaveView() override;

    void refresh() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    void buttonClicked (juce::Button* button) override;
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;

    /** The shown frames (the whole wave while no span is set); 0 … 0 without a wave. */
    WaveViewMath::Span getShownSpan() const;
    /** The marked range (start, end as marked; -1, -1 when none). */
    WaveViewMath::Span getMarkedRange() const noexcept { return { rangeStart, rangeEnd }; }
    /** The texts of the information line, left to right. */
    std::array<juce::String, 5> getInfoTexts() const;
    /** Where the information line's texts go: the line inside its frame. */
    juce::Rectangle<int> getInfoTextArea() const noexcept;
    /** The information line's font, as tall as its text area. */
    juce::Font getInfoFont() const;
    /** Height of the wave area. */
    int getWaveHeight() const noexcept { return getHeight() - 22; }

    WaveViewButton& getZoomToRangeButton() noexcept { return zoomToRangeButton; }
    WaveViewButton& getShowAllButton() noexcept { return showAllButton; }
    WaveViewButton& getZoomInButton() noexcept { return zoomInButton; }
    WaveViewButton& getZoomOutButton() noexcept { return zoomOutButton; }
    juce::ScrollBar& getScrollBar() noexcept { return scrollBar; }

private:
    /** The wave the view shows and edits, or none (call under the access). */
    SamplerEngine::WaveFile* currentWave() const;
    int numFrames() const;
    WaveViewMath::Span shownSpan (int frames) const noexcept;
    void setShownSpan (WaveViewMath::Span span);
    void showScrollRange (WaveViewMath::Span span);

    void paintWave (juce::Graphics& g, const SamplerEngine::WaveFile& wave);
    void paintChannel (juce::Graphics& g, const SamplerEngine::WaveFile& wave, int channel, WaveViewMath::Span span);
    void paintMarkedRange (juce::Graphics& g, WaveViewMath::Span span);
    void paintInfoLine (juce::Graphics& g);
    void paintLoopMarkers (juce::Graphics& g, const SamplerEngine::WaveFile& wave, WaveViewMath::Span span);
    void paintCross (juce::Graphics& g);
    void moveLoopPoint (SamplerEngine::WaveFile& wave, int frame);

    WaveViewButton zoomToRangeButton { "Z", WaveViewButton::Glyph::zoomToRange };
    WaveViewButton showAllButton { "A", WaveViewButton::Glyph::showAll };
    WaveViewButton zoomInButton { "+", WaveViewButton::Glyph::zoomIn };
    WaveViewButton zoomOutButton { "-", WaveViewButton::Glyph::zoomOut };
    juce::ScrollBar scrollBar { false };
    bool loopStartHot = false;
    bool loopEndHot = false;
    bool rangeDragging = false;
    int rangeStart = -1;
    int rangeEnd = -1;
    int viewStart = -1;
    int viewEnd = -1;
};

} // namespace SamplerGUI
