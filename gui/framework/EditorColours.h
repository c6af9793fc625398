#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's colours and fixed sizes, named once. */
namespace SamplerGUI::EditorColours
{
inline const juce::Colour windowBackground { 0xff000000 };
inline const juce::Colour sectionBackground { 0xff204040 };
inline const juce::Colour darkArea { 0xff102010 };
inline const juce::Colour titleBackground { 0xff404080 };
inline const juce::Colour titleOutline { 0xff4040ff };
inline const juce::Colour buttonOn { 0xffc04040 };
inline const juce::Colour cycleOutline { 0x40ffffff };
inline const juce::Colour sliderWedge { 0x40ffffff };
inline const juce::Colour active { 0xffff4040 };   // a cycle component being dragged; sounding keys and zones
// The LFO step editor.
inline const juce::Colour stepBar { 0xff606060 };
inline const juce::Colour stepGrid { 0xff303030 };   // step dividers and quantisation lines
inline const juce::Colour stepLine { 0xffff2020 };
inline const juce::Colour stepFrame { 0xff808080 };
inline const juce::Colour waveMarkedRange { 0xff600000 };
inline const juce::Colour waveCentreLine { 0xffff0000 };
inline const juce::Colour waveTrace { 0xffffffff };
inline const juce::Colour waveText { 0xffffffff };
inline const juce::Colour loopMarker { 0xffffff00 };
inline const juce::Colour waveFrame { 0xff808080 };
inline const juce::Colour noSingleZoneCross { 0xffff0000 };   // the wave view without exactly one zone
inline const juce::Colour editingOutline { 0x80ffffff };      // a text label being edited

// The keyboards and the zone map.
inline const juce::Colour whiteKey { 0xffffffff };
inline const juce::Colour blackKey { 0xff000000 };
inline const juce::Colour outline { 0xff000000 };
inline const juce::Colour highlight { 0xffffffff };   // hovered zone outline, zone names, the drop row
inline const juce::Colour zone { 0xff808080 };
inline const juce::Colour zoneSelected { 0xffff8040 };
inline const juce::Colour lassoFill { 0x80804040 };
inline const juce::Colour lassoOutline { 0xff804040 };

// The message strip over the bottom of the window.
inline const juce::Colour messageBackground { 0xff404080 };
inline const juce::Colour messageText { 0xffffffff };
} // namespace SamplerGUI::EditorColours

namespace SamplerGUI::EditorMetrics
{
constexpr int titleHeight = 18;
constexpr float titleFontHeight = 16.0f;
} // namespace SamplerGUI::EditorMetrics
