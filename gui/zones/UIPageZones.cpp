#include "gui/zones/UIPageZones.h"

#include "gui/framework/EditorColours.h"
#include "gui/framework/EditorContext.h"
#include "gui/framework/UISection.h"
#include "gui/keyboard/UISectionSamplerKeyboard.h"
#include "gui/sections/UISectionAEG.h"
#include "gui/sections/UISectionEG2.h"
#include "gui/sections/UISectionFilter.h"
#include "gui/sections/UISectionLayering.h"
#include "gui/sections/UISectionLFO.h"
#include "gui/sections/UISectionModMatrix.h"
#include "gui/sections/UISectionNameRanges.h"
#include "gui/sections/UISectionOutput.h"
#include "gui/sections/UISectionPlaying.h"
#include "gui/sections/UISectionSample.h"
#include "gui/wave/UISectionWaveView.h"
#include "gui/zones/ZonesPageLayout.h"

namespace SamplerGUI
{

namespace
{
    constexpr int keyWidth = 64;

    juce::Rectangle<int> layerButtonBounds (int layer) { return { 4 + 24 * layer, 0, 18, 18 }; }
}

UIPageZones::UIPageZones (EditorContext& editorContext) : UIPage (editorContext)
{
    setBounds (ZonesPageLayout::page);

    for (int layer = 0; layer < numLayers; ++layer)
    {
        const auto letter = juce::String::charToString (static_cast<juce::juce_wchar> ('A' + layer));
        layerButtons.push_back (std::make_unique<juce::TextButton> (letter));
        makeButton (*layerButtons.back(), layerButtonBounds (layer), true);
    }
    makeButton (soloButton, { 4, 24, 60, 18 }, true);
    makeButton (selectLayerButton, { 68, 24, 60, 18 }, false);
    makeButton (selectAllButton, { 132, 24, 60, 18 }, false);

    for (auto& button : layerButtons)
        button->setTooltip ("Layer " + button->getName() + ": shows and edits the zones of this layer");
    UISection::setTooltips ({
        { soloButton, "Solo: only the selected zones sound" },
        { selectLayerButton, "Selects every zone of the layer shown" },
        { selectAllButton, "Selects every zone of the part" },
    });

    buildSamplerKeyboard();
    waveView = makeSection<UISectionWaveView> (ZonesPageLayout::waveView);
    sampleSection = makeSection<UISectionSample> (ZonesPageLayout::sample);
    filterSection = makeSection<UISectionFilter> (ZonesPageLayout::filter);
    playingSection = makeSection<UISectionPlaying> (ZonesPageLayout::playing);
    outputSection = makeSection<UISectionOutput> (ZonesPageLayout::output);
    nameRangesSection = makeSection<UISectionNameRanges> (ZonesPageLayout::nameRanges);
    lfoSection = makeSection<UISectionLFO> (ZonesPageLayout::lfo);
    layeringSection = makeSection<UISectionLayering> (ZonesPageLayout::layering);
    aegSection = makeSection<UISectionAEG> (ZonesPageLayout::aeg);
    eg2Section = makeSection<UISectionEG2> (ZonesPageLayout::eg2);
    modMatrixSection = makeSection<UISectionModMatrix> (ZonesPageLayout::modMatrix);

    for (auto* section : getSections())
        section->refresh();   // every selection is empty: the sections hide their controls

    getContext().publishSolo (false);
    setCurrentLayer (0);
}

UIPageZones::~UIPageZones()
{
    removeSamplerKeyboard();
    waveView.reset();
    sampleSection.reset();
    nameRangesSection.reset();
    lfoSection.reset();
    aegSection.reset();
    eg2Section.reset();
    filterSection.reset();
    outputSection.reset();
    playingSection.reset();
    layeringSection.reset();
    modMatrixSection.reset();
    layerButtons.clear();
}

void UIPageZones::makeButton (juce::TextButton& button, juce::Rectangle<int> bounds, bool toggles)
{
    button.setButtonText (button.getName());
    button.setBounds (bounds);
    button.setClickingTogglesState (toggles);
    button.setColour (juce::TextButton::buttonOnColourId, EditorColours::buttonOn);
    button.setWantsKeyboardFocus (false);   // the window keeps the focus: its key listener hears Delete
    button.addListener (this);
    addAndMakeVisible (button);
}

void UIPageZones::buildSamplerKeyboard()
{
    samplerKeyboard = std::make_unique<UISectionSamplerKeyboard> (*this);
    getContext().getEditorComponent().addKeyListener (samplerKeyboard.get());
    samplerKeyboard->setBounds (ZonesPageLayout::samplerKeyboard);
    samplerKeyboard->addListener (&getContext().getKeyboardListener());
    samplerKeyboard->setKeyWidth (keyWidth);
    // Host notes now pass the keyboard first: it lights them and may refuse the mouse's key.
    getContext().attachKeyboardRelay (*samplerKeyboard, samplerKeyboard->getKeyboardState());
    addAndMakeVisible (*samplerKeyboard);
}

void UIPageZones::addSection (juce::Component& section, juce::Rectangle<int> bounds)
{
    section.setBounds (bounds);
    addAndMakeVisible (section);
}

template <typename Section>
std::unique_ptr<Section> UIPageZones::makeSection (juce::Rectangle<int> bounds)
{
    auto section = std::make_unique<Section> (*this);
    addSection (*section, bounds);
    return section;
}

void UIPageZones::removeSamplerKeyboard()
{
    if (samplerKeyboard == nullptr)
        return;
    // The note the mouse holds ends first, while the processor still hears
    // this keyboard's state; when detach returns, no host note reaches the
    // keyboard any more.
    samplerKeyboard->releaseHeldNote();
    getContext().detachKeyboardRelay();
    getContext().getEditorComponent().removeKeyListener (samplerKeyboard.get());
    samplerKeyboard.reset();
}

int UIPageZones::getCurrentLayer() const
{
    for (int layer = 0; layer < numLayers; ++layer)
        if (layerButtons[static_cast<std::size_t> (layer)]->getToggleState())
            return layer;
    return -1;
}

void UIPageZones::setCurrentLayer (int layer)
{
    if (layer < 0 || layer >= numLayers)
        return;
    for (int other = 0; other < numLayers; ++other)
        layerButtons[static_cast<std::size_t> (other)]->setToggleState (other == layer, juce::dontSendNotification);
    repaint();
}

bool UIPageZones::isSolo() const
{
    return soloButton.getToggleState();
}

void UIPageZones::buttonClicked (juce::Button* button)
{
    if (button == &selectAllButton)
        samplerKeyboard->selectZonesOfLayer (-1);
    else if (button == &selectLayerButton)
        samplerKeyboard->selectZonesOfLayer (getCurrentLayer());
    else if (button == &soloButton)
        getContext().publishSolo (soloButton.getToggleState());
    else
        for (int layer = 0; layer < numLayers; ++layer)
            if (button == layerButtons[static_cast<std::size_t> (layer)].get())
                setCurrentLayer (layer);
}

} // namespace SamplerGUI
