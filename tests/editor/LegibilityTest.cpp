// The editor's small texts and glyphs drawn whole in their fixed places, and
// combo menus that open inside the window: painted headless and read back
// pixel by pixel.
#include "editor/SectionFixture.h"
#include "editor/ZoneSelection.h"

#include "gui/framework/EditorColours.h"
#include "gui/sections/StepEditor.h"
#include "gui/sections/UIModSlot.h"
#include "gui/sections/UISectionLFO.h"
#include "gui/sections/UISectionModMatrix.h"
#include "gui/wave/UISectionWaveView.h"
#include "gui/wave/WaveViewButton.h"

#include <algorithm>
#include <optional>

using SamplerGUI::WaveViewButton;
using TestSupport::SectionFixture;

namespace
{
    // The wave view sits at (196, 0) of the zones page, which sits at (0, 32) of the editor.
    constexpr int viewLeft = 196;
    constexpr int viewTop = 32;

    int brightness (juce::Colour colour)
    {
        return std::min ({ (int) colour.getRed(), (int) colour.getGreen(), (int) colour.getBlue() });
    }

    int channelDistance (juce::Colour a, juce::Colour b)
    {
        return std::max ({ std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()),
                           std::abs ((int) a.getBlue() - (int) b.getBlue()) });
    }

    /** The first and last columns of a region that hold a pixel far from the background colour. */
    std::optional<juce::Range<int>> inkColumns (const juce::Image& image, juce::Rectangle<int> region, juce::Colour background)
    {
        std::optional<juce::Range<int>> ink;
        for (int x = region.getX(); x < region.getRight(); ++x)
            for (int y = region.getY(); y < region.getBottom(); ++y)
                if (channelDistance (image.getPixelAt (x, y), background) > 0x60)
                {
                    ink = ink ? ink->getUnionWith (x) : juce::Range<int> (x, x);
                    break;
                }
        return ink;
    }

    /** The toolkit places a menu on the display it opens on; a headless run has
        none, so the test screen is given one, 1280 × 800 like the window test's. */
    class TestScreen
    {
    public:
        TestScreen()
        {
            if (! displays().displays.isEmpty())
                return;
            juce::Displays::Display display;
            display.isMain = true;
            display.totalArea = display.userArea = { 0, 0, 1280, 800 };
            display.scale = 1.0;
            display.dpi = 96.0;
            displays().displays.add (display);
            added = true;
        }

        ~TestScreen()
        {
            if (added)
                displays().displays.clear();
        }

    private:
        static juce::Displays& displays() { return const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()); }
        bool added = false;
    };
}

TEST_F (SectionFixture, InformationLineDrawsEveryGlyphInsideItsFrame)
{
    // A name of underscores alone: its only ink is the strokes below the
    // baseline, which a font too tall for the line pushes onto the frame.
    TestSupport::addAndSelect (editor(), TestSupport::zoneWithWave (TestSupport::flatWave (1, 1000, 0), "________"));
    auto& view = page().getWaveView();
    const int frameTop = view.getWaveHeight() + 8;
    const int frameBottom = frameTop + 13;
    const auto area = view.getInfoTextArea();
    EXPECT_GT (area.getY(), frameTop);
    EXPECT_LE (area.getBottom(), frameBottom);
    EXPECT_LE (view.getInfoFont().getHeight(), (float) area.getHeight());

    // All the ink the name's strokes carry, drawn unclipped with the line's
    // font, lies between the frame's lines: nothing is covered or cut off.
    const auto image = snapshot();
    const auto background = image.getPixelAt (viewLeft + 160, viewTop + frameTop + 6);
    const auto inkIn = [background] (const juce::Image& drawn, juce::Rectangle<int> region) {
        double sum = 0.0;
        for (int y = region.getY(); y < region.getBottom(); ++y)
            for (int x = region.getX(); x < region.getRight(); ++x)
                sum += std::max (0, brightness (drawn.getPixelAt (x, y)) - brightness (background));
        return sum;
    };
    juce::Image unclipped (juce::Image::ARGB, 200, 40, true);
    {
        juce::Graphics g (unclipped);
        g.fillAll (background);
        g.setColour (SamplerGUI::EditorColours::waveText);
        g.setFont (view.getInfoFont());
        g.drawSingleLineText ("________", 10, 20);
    }
    const double whole = inkIn (unclipped, unclipped.getBounds());
    ASSERT_GT (whole, 0.0);
    const double inside = inkIn (image, { viewLeft + 8, viewTop + frameTop + 1, 128, frameBottom - frameTop - 1 });
    EXPECT_NEAR (inside / whole, 1.0, 0.05) << "the share of the underscores' ink drawn inside the line";
    for (int x = 8; x < 136; ++x)
        EXPECT_EQ (pixel (image, viewLeft + x, viewTop + frameBottom), SamplerGUI::EditorColours::waveFrame.getARGB()) << x;

    // A long name ends in an ellipsis inside its column; the size text beside it stays whole.
    const juce::String longName = "a_rather_long_sample_name_with_underscores_take_12";
    editor().renameZone (*part (0).getZones()[0], longName.toStdString());
    keyboard().selectZonesOfLayer (-1);
    const auto renamed = snapshot();
    const juce::Colour under = renamed.getPixelAt (viewLeft + 180, viewTop + frameTop + 6);
    const auto ink = inkColumns (renamed, { viewLeft + 8, viewTop + frameTop + 1, 184, 12 }, under);
    ASSERT_TRUE (ink.has_value());
    EXPECT_LT (ink->getEnd(), viewLeft + 8 + 128);
}

TEST_F (SectionFixture, QuantizeButtonDrawsItsTextAtItsNaturalWidth)
{
    auto& button = page().getLFOSection().getStepEditor().getQuantizeButton();
    const auto text = button.getButtonText();
    ASSERT_EQ (text, "Quantize:");
    auto* methods = dynamic_cast<juce::TextButton::LookAndFeelMethods*> (&button.getLookAndFeel());
    ASSERT_NE (methods, nullptr);
    const auto font = methods->getTextButtonFont (button, button.getHeight());

    // The text as it reads unsqueezed, drawn with the button's font on the button's face.
    const juce::Colour face = button.findColour (juce::TextButton::buttonColourId);
    juce::Image natural (juce::Image::ARGB, 200, button.getHeight(), true);
    {
        juce::Graphics g (natural);
        g.fillAll (face);
        g.setColour (button.findColour (juce::TextButton::textColourOffId));
        g.setFont (font);
        g.drawSingleLineText (text, 10, (int) font.getAscent() + 2);
    }
    const auto naturalInk = inkColumns (natural, natural.getBounds(), face);

    const auto drawn = button.createComponentSnapshot (button.getLocalBounds());
    // Inside the face's outline and rounded corners.
    const auto drawnInk = inkColumns (drawn, button.getLocalBounds().reduced (2, 3), face);
    ASSERT_TRUE (naturalInk && drawnInk);
    EXPECT_NEAR (drawnInk->getLength(), naturalInk->getLength(), 1)
        << "the text is drawn " << drawnInk->getLength() << " pixels wide, " << naturalInk->getLength() << " unsqueezed";
    EXPECT_LE (font.getStringWidthFloat (text), (float) button.getWidth() - 4.0f);
    EXPECT_GE (font.getHeight(), 10.0f) << "as tall as the section's other button texts";
}

TEST_F (SectionFixture, StepsLabelFitsItsTextUnsqueezed)
{
    // A label squeezes its text (down to 70 %) when the text is wider than the
    // label less its border: "Steps:" was, by a few pixels.
    auto& label = page().getLFOSection().getStepEditor().getStepsLabel();
    ASSERT_EQ (label.getText(), "Steps:");
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    EXPECT_LE (label.getFont().getStringWidthFloat (label.getText()), (float) area.getWidth());
    EXPECT_GE (label.getFont().getHeight(), 14.0f) << "as tall as the section's other labels";
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (0, 91, 38, 18));
}

TEST_F (SectionFixture, WaveViewButtonsDrawCrispDistinctGlyphs)
{
    TestSupport::addAndSelect (editor(), TestSupport::zoneWithWave (TestSupport::flatWave (1, 1000, 0)));
    auto& view = page().getWaveView();
    const auto image = snapshot();

    std::vector<std::vector<juce::Rectangle<int>>> seen;
    for (auto* button : { &view.getZoomInButton(), &view.getZoomOutButton(), &view.getZoomToRangeButton(), &view.getShowAllButton() })
    {
        ASSERT_TRUE (button->isVisible());
        ASSERT_EQ (button->getWidth(), 14);
        ASSERT_EQ (button->getHeight(), 14);
        const auto strokes = WaveViewButton::strokes (button->getGlyph());
        const auto ink = button->findColour (juce::TextButton::textColourOffId);
        const auto face = button->findColour (juce::TextButton::buttonColourId);
        EXPECT_GE (channelDistance (ink, face), 0x80) << "contrast of glyph and face";

        juce::RectangleList<int> glyph;
        for (const auto& stroke : strokes)
            glyph.addWithoutMerging (stroke);
        const auto origin = button->getBounds().getPosition() + juce::Point<int> (viewLeft, viewTop);
        int inkPixels = 0;
        for (int y = 2; y < 12; ++y)
            for (int x = 2; x < 12; ++x)
            {
                const auto colour = image.getPixelAt (origin.x + x, origin.y + y);
                if (glyph.containsPoint ({ x, y }))
                {
                    EXPECT_EQ (colour.getARGB(), ink.getARGB()) << button->getButtonText() << " glyph pixel " << x << ", " << y;
                    ++inkPixels;
                }
                else
                    EXPECT_GE (channelDistance (colour, ink), 0x80) << button->getButtonText() << " face pixel " << x << ", " << y;
            }
        EXPECT_GE (inkPixels, 10) << button->getButtonText();
        EXPECT_TRUE (std::find (seen.begin(), seen.end(), strokes) == seen.end()) << button->getButtonText() << " looks like another";
        seen.push_back (strokes);
    }
}

TEST_F (SectionFixture, ComboMenusOfTheLastMatrixRowOpenInsideTheWindow)
{
    const TestScreen screen;
    addZones (1);
    selectAll();
    runMessages();
    const auto& rows = page().getModMatrixSection().getRows();
    ASSERT_FALSE (rows.empty());
    auto& lastRow = *rows.back();

    for (auto* box : { &lastRow.getDestinationBox(), &lastRow.getSourceBox(), &lastRow.getMathFunctionBox() })
    {
        ASSERT_GT (editor().getLocalArea (box, box->getLocalBounds()).getBottom(), editor().getHeight() - 40)
            << "the box sits near the window's bottom edge";
        auto* label = dynamic_cast<juce::Label*> (box->getChildComponent (0));
        ASSERT_NE (label, nullptr);
        const auto options = box->getLookAndFeel().getOptionsForComboBoxPopupMenu (*box, *label);
        ASSERT_EQ (options.getParentComponent(), &editor()) << box->getName() << ": the menu is a child of the editor";

        const auto before = editor().getNumChildComponents();
        box->showPopup();
        ASSERT_EQ (editor().getNumChildComponents(), before + 1) << box->getName();
        auto* menu = editor().getChildComponent (before);
        EXPECT_TRUE (editor().getLocalBounds().contains (menu->getBounds()))
            << box->getName() << ": the menu at " << menu->getBounds().toString() << " leaves the window";

        int items = 0;
        for (auto* item : menu->getChildren())
            if (item->isVisible())
            {
                ++items;
                EXPECT_TRUE (menu->getLocalBounds().contains (item->getBounds()))
                    << box->getName() << ": an item at " << item->getBounds().toString() << " is out of view";
            }
        EXPECT_EQ (items, box->getNumItems()) << box->getName() << ": every item is shown";

        juce::PopupMenu::dismissAllActiveMenus();
        box->hidePopup();
        runMessages();
        EXPECT_EQ (editor().getNumChildComponents(), before) << box->getName();
    }
}
