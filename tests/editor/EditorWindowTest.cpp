#include "editor/EditorFixture.h"

#include "gui/keyboard/UISectionSamplerKeyboard.h"
#include "gui/zones/UIPageZones.h"
#include "engine/model/Part.h"
#include "engine/voice/Voice.h"
#include "engine/zone/Zone.h"
#include "support/SineZones.h"

using TestSupport::EditorFixture;

namespace
{
    struct Placed
    {
        const char* text;
        juce::Rectangle<int> bounds;
    };

    /** The on colour as the toolkit's look paints a button's face (a little less saturated). */
    const juce::uint32 paintedOnColour = juce::Colour (0xffc04040).withMultipliedSaturation (0.9f).getARGB();

    juce::Component* childWithText (juce::Component& parent, const juce::String& text)
    {
        for (auto* child : parent.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
                return button;
        return nullptr;
    }
}

TEST_F (EditorFixture, WindowIsFixedAndLaidOutAsDesigned)
{
    EXPECT_EQ (editor().getWidth(), 1024);
    EXPECT_EQ (editor().getHeight(), 640);
    auto* constrainer = editor().getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 1024);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1024);
    EXPECT_EQ (constrainer->getMinimumHeight(), 640);
    EXPECT_EQ (constrainer->getMaximumHeight(), 640);

    std::vector<Placed> topBar;
    for (int part = 0; part < 16; ++part)
        topBar.push_back ({ nullptr, { 8 + 36 * part, 7, 32, 18 } });
    for (int part = 0; part < 16; ++part)
        EXPECT_EQ (editor().getPartButton ((std::size_t) part).getBounds(), topBar[(std::size_t) part].bounds);
    EXPECT_EQ (editor().getPartButton (15).getRight(), 580);

    const Placed fileButtons[] = {
        { "Import multi..", { 624, 7, 96, 18 } },
        { "Export multi..", { 724, 7, 96, 18 } },
        { "Import prg..", { 824, 7, 96, 18 } },
        { "Export prg..", { 924, 7, 96, 18 } },
    };
    for (const auto& expected : fileButtons)
    {
        auto* button = childWithText (editor(), expected.text);
        ASSERT_NE (button, nullptr) << expected.text;
        EXPECT_EQ (button->getBounds(), expected.bounds) << expected.text;
    }

    EXPECT_EQ (page().getBounds(), juce::Rectangle<int> (0, 32, 1024, 608));
    const Placed pageButtons[] = {
        { "A", { 4, 0, 18, 18 } },   { "B", { 28, 0, 18, 18 } },  { "C", { 52, 0, 18, 18 } },  { "D", { 76, 0, 18, 18 } },
        { "E", { 100, 0, 18, 18 } }, { "F", { 124, 0, 18, 18 } }, { "G", { 148, 0, 18, 18 } }, { "H", { 172, 0, 18, 18 } },
        { "Solo", { 4, 24, 60, 18 } }, { "Sel. Layer", { 68, 24, 60, 18 } }, { "Sel. All", { 132, 24, 60, 18 } },
    };
    for (const auto& expected : pageButtons)
    {
        auto* button = childWithText (page(), expected.text);
        ASSERT_NE (button, nullptr) << expected.text;
        EXPECT_EQ (button->getBounds(), expected.bounds) << expected.text;
    }
    EXPECT_EQ (keyboard().getBounds(), juce::Rectangle<int> (0, 48, 192, 592));
    EXPECT_EQ (keyboard().getKeyWidth(), 64);
}

TEST_F (EditorFixture, NewEditorStartsOnPartOneLayerAWithSoloOff)
{
    EXPECT_EQ (editor().getCurrentPart(), 0u);
    for (std::size_t part = 0; part < 16; ++part)
        EXPECT_EQ (editor().getPartButton (part).getToggleState(), part == 0) << part;
    EXPECT_EQ (page().getCurrentLayer(), 0);
    EXPECT_FALSE (page().isSolo());

    const auto image = snapshot();
    EXPECT_EQ (pixel (image, 0, 0), 0xff000000u);      // the window's background
    EXPECT_EQ (pixel (image, 600, 16), 0xff000000u);
    EXPECT_EQ (pixel (image, 13, 16), paintedOnColour);     // "1" is on
    EXPECT_NE (pixel (image, 49, 16), paintedOnColour);     // "2" is off
    EXPECT_EQ (pixel (image, 7, 32 + 9), paintedOnColour); // layer "A" is on
    for (std::size_t part = 0; part < 16; ++part)
        EXPECT_EQ (editor().getPartButton (part).findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xffc04040u);
    for (auto* button : { &page().getSoloButton(), &page().getSelectAllButton(), &page().getSelectLayerButton(), &page().getLayerButton (7) })
        EXPECT_EQ (button->findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xffc04040u);
}

TEST_F (EditorFixture, PartButtonsSelectOnePartAndStayOn)
{
    click (editor().getPartButton (4));
    EXPECT_EQ (editor().getCurrentPart(), 4u);
    click (editor().getPartButton (4));
    EXPECT_EQ (editor().getCurrentPart(), 4u);
    for (std::size_t part = 0; part < 16; ++part)
        EXPECT_EQ (editor().getPartButton (part).getToggleState(), part == 4) << part;

    editor().selectPart (16);
    EXPECT_EQ (editor().getCurrentPart(), 4u);
    EXPECT_TRUE (editor().getPartButton (4).getToggleState());
    editor().getPartButton (4).setState (juce::Button::buttonNormal);   // the click's flash is over
    EXPECT_EQ (pixel (snapshot(), 8 + 36 * 4 + 5, 16), paintedOnColour);
}

TEST_F (EditorFixture, LayerButtonsKeepExactlyOneOnAndLeaveTheSelection)
{
    part (0).addZone (SineZones::makeZone ("a", 0, 127));
    click (page().getSelectAllButton());
    ASSERT_EQ (keyboard().getSelectedZones().size(), 1u);

    click (page().getLayerButton (2));
    EXPECT_EQ (page().getCurrentLayer(), 2);
    EXPECT_FALSE (page().getLayerButton (0).getToggleState());
    click (page().getLayerButton (2));
    EXPECT_EQ (page().getCurrentLayer(), 2);
    EXPECT_TRUE (page().getLayerButton (2).getToggleState());
    EXPECT_EQ (keyboard().getSelectedZones().size(), 1u);

    page().setCurrentLayer (8);
    EXPECT_EQ (page().getCurrentLayer(), 2);
}

TEST_F (EditorFixture, SelectButtonsSelectByLayerAndReachEverySection)
{
    struct Watcher : SamplerGUI::UISection
    {
        using UISection::UISection;
        void refresh() override { seen = selectedZones.size(); }
        std::size_t seen = 99;
    } watcher (page(), {});

    auto onLayer = [] (const char* name, int layer) {
        auto zone = SineZones::makeZone (name, 0, 127);
        zone->setLayer (layer);
        return zone;
    };
    part (0).addZone (onLayer ("zero", 0));
    part (0).addZone (onLayer ("three", 3));
    part (1).addZone (onLayer ("elsewhere", 0));

    click (page().getSelectAllButton());
    EXPECT_EQ (keyboard().getSelectedZones().size(), 2u);
    EXPECT_EQ (watcher.seen, 2u);

    click (page().getLayerButton (5));
    click (page().getSelectLayerButton());   // no zone on layer F
    EXPECT_TRUE (keyboard().getSelectedZones().empty());
    EXPECT_EQ (watcher.seen, 0u);

    click (page().getLayerButton (3));
    click (page().getSelectLayerButton());
    ASSERT_EQ (keyboard().getSelectedZones().size(), 1u);
    EXPECT_EQ ((*keyboard().getSelectedZones().begin())->getName(), "three");
}

TEST_F (EditorFixture, SoloPlaysOnlyTheSelectedZones)
{
    part (0).addZone (SineZones::makeZone ("low", 0, 127));
    part (0).addZone (SineZones::makeZone ("high", 0, 127));
    part (0).getZones()[1]->setLayer (1);

    click (page().getSoloButton());
    EXPECT_TRUE (page().isSolo());
    render ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
    EXPECT_EQ (part (0).getNumVoices(), 0u);   // Solo with an empty selection: nothing sounds

    click (page().getLayerButton (1));
    click (page().getSelectLayerButton());
    render ({ juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100) });
    ASSERT_EQ (part (0).getNumVoices(), 1u);
    EXPECT_EQ (part (0).getVoices()[0]->getZone(), part (0).getZones()[1].get());

    click (page().getSoloButton());
    render ({ juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) });
    EXPECT_EQ (part (0).getNumVoices(), 3u);
}
