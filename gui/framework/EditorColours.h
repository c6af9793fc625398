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
} // namespace SamplerGUI::EditorColours

namespace SamplerGUI::EditorMetrics
{
constexpr int titleHeight = 18;
constexpr float titleFontHeight = 16.0f;
} // namespace SamplerGUI::EditorMetrics
