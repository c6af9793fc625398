#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where the zones page sits in the editor and where each of its sections
    sits on the page: the one table of the page's layout. The parameter
    sections form three rows of 133-pixel panels, 204 wide (the LFO and the
    modulation matrix span several columns). */
namespace SamplerGUI::ZonesPageLayout
{
inline const juce::Rectangle<int> page { 0, 32, 1024, 608 };

inline const juce::Rectangle<int> samplerKeyboard { 0, 48, 192, 592 };
inline const juce::Rectangle<int> waveView { 196, 0, 828, 196 };

inline const juce::Rectangle<int> sample { 194, 198, 204, 133 };
inline const juce::Rectangle<int> filter { 402, 198, 204, 133 };
inline const juce::Rectangle<int> playing { 610, 198, 204, 133 };
inline const juce::Rectangle<int> output { 818, 198, 204, 133 };

inline const juce::Rectangle<int> nameRanges { 194, 335, 204, 133 };
inline const juce::Rectangle<int> lfo { 402, 335, 412, 133 };
inline const juce::Rectangle<int> layering { 818, 335, 204, 133 };

inline const juce::Rectangle<int> aeg { 194, 472, 100, 133 };
inline const juce::Rectangle<int> eg2 { 298, 472, 100, 133 };
inline const juce::Rectangle<int> modMatrix { 402, 472, 620, 133 };
} // namespace SamplerGUI::ZonesPageLayout
