#include "editor/EditorFixture.h"

#include "gui/keyboard/UISectionSamplerKeyboard.h"
#include "gui/zones/UIPageZones.h"

using TestSupport::EditorFixture;

namespace
{
    struct Placed
    {
        const char* text;
        juce::Rectangle<int> bounds;
    };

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
