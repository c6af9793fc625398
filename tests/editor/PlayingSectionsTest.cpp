#include "editor/ZoneSelection.h"
#include "support/TestZones.h"

#include "gui/framework/EditorColours.h"
#include "gui/sections/UISectionLayering.h"
#include "gui/sections/UISectionPlaying.h"
#include "gui/zones/ZonesPageLayout.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using SamplerEngine::CrossfadeCurve;
using SamplerEngine::Interpolation;
using SamplerEngine::Trigger;
using SamplerEngine::Zone;
using TestSupport::EditorFixture;

namespace
{
    class PlayingSectionsTest : public EditorFixture
    {
    protected:
        SamplerGUI::UISectionPlaying& playing() { return page().getPlayingSection(); }
        SamplerGUI::UISectionLayering& layering() { return page().getLayeringSection(); }

        /** Sets every playing setting away from its default; another offset
            gives other values, so a test sees which zone is shown. */
        static void setPlaying (Zone& zone, int offset)
        {
            zone.setSequenceLength (4 + offset);
            zone.setSequencePosition (2 + offset);
            zone.setRandomLow (0.25f);
            zone.setRandomHigh (0.75f);
            zone.setChokeGroup (3 + offset);
            zone.setOffBy (5 + offset);
            zone.setTrigger (offset == 0 ? Trigger::Release : Trigger::Attack);
            zone.setFadeInLow (10 + offset);
            zone.setFadeInHigh (40 + offset);
            zone.setFadeOutLow (90 + offset);
            zone.setFadeOutHigh (120 + offset);
            zone.setCrossfadeCurve (offset == 0 ? CrossfadeCurve::Linear : CrossfadeCurve::EqualPower);
            zone.setInterpolation (offset == 0 ? Interpolation::Cubic : Interpolation::None);
        }

        /** Two selected zones, the sections' representative (the lower address) first, holding offset 0. */
        std::vector<Zone*> selectPair()
        {
            std::vector<std::unique_ptr<Zone>> made;
            made.push_back (TestSupport::makeZone ({}));
            made.push_back (TestSupport::makeZone ({}));
            auto zones = TestSupport::addAndSelectAll (editor(), std::move (made));
            std::sort (zones.begin(), zones.end());
            setPlaying (*zones[0], 0);
            setPlaying (*zones[1], 1);
            keyboard().selectZonesOfLayer (-1);   // the sections show the values set now
            return zones;
        }
    };
}

TEST_F (PlayingSectionsTest, SectionsSitInTheFreePlacesWithTheirTitleBars)
{
    EXPECT_EQ (playing().getBounds(), SamplerGUI::ZonesPageLayout::playing);
    EXPECT_EQ (playing().getBounds(), juce::Rectangle<int> (610, 198, 204, 133));
    EXPECT_EQ (layering().getBounds(), juce::Rectangle<int> (818, 335, 204, 133));
    EXPECT_EQ (playing().getTitleLabel()->getText(), "Playing");
    EXPECT_EQ (layering().getTitleLabel()->getText(), "Layering");

    // Neither overlaps another section of the page.
    for (auto* section : page().getSections())
        for (auto* added : { (SamplerGUI::UISection*) &playing(), (SamplerGUI::UISection*) &layering() })
            if (section != added)
                EXPECT_FALSE (section->getBounds().intersects (added->getBounds())) << section->getName();

    const auto image = snapshot();
    const auto title = SamplerGUI::EditorColours::titleBackground.getARGB();
    const auto background = SamplerGUI::EditorColours::sectionBackground.getARGB();
    const auto pageTop = SamplerGUI::ZonesPageLayout::page.getY();
    EXPECT_EQ (pixel (image, 610 + 4, pageTop + 198 + 2), title);        // left of the title text
    EXPECT_EQ (pixel (image, 610 + 200, pageTop + 198 + 9), title);
    EXPECT_EQ (pixel (image, 610 + 100, pageTop + 198 + 120), background);
    EXPECT_EQ (pixel (image, 818 + 4, pageTop + 335 + 2), title);
    EXPECT_EQ (pixel (image, 818 + 200, pageTop + 335 + 9), title);
    EXPECT_EQ (pixel (image, 818 + 100, pageTop + 335 + 60), background);
}

TEST_F (PlayingSectionsTest, ShowTheFirstSelectedZoneAndWriteEverySelectedZone)
{
    for (auto* section : { (juce::Component*) &playing(), (juce::Component*) &layering() })
        EXPECT_EQ (section->getNumChildComponents(), 1 + (section == &playing() ? 14 : 12));

    const auto zones = selectPair();
    struct CycleCase
    {
        const char* name;
        SamplerGUI::CycleComponent& cycle;
        const char* shown;   // the representative's value
        int chosen;          // the item a drag lands on
        std::function<double (const Zone&)> read;
        double written;
    };
    const CycleCase cycles[] = {
        { "seq. length", playing().getSequenceLengthCycle(), "4", 7, &Zone::getSequenceLength, 8 },
        { "seq. pos.", playing().getSequencePositionCycle(), "2", 2, &Zone::getSequencePosition, 3 },
        { "rand lo", playing().getRandomLowCycle(), "0.25", 10, [] (const Zone& z) { return double (z.getRandomLow()); }, 0.1f },
        { "rand hi", playing().getRandomHighCycle(), "0.75", 50, [] (const Zone& z) { return double (z.getRandomHigh()); }, 0.5f },
        { "group", playing().getGroupCycle(), "3", 0, &Zone::getChokeGroup, 0 },
        { "cut by", playing().getCutByCycle(), "5", 12, &Zone::getOffBy, 12 },
        { "x-in lo", layering().getFadeInLowCycle(), "10", 20, &Zone::getFadeInLow, 20 },
        { "x-in hi", layering().getFadeInHighCycle(), "40", 64, &Zone::getFadeInHigh, 64 },
        { "x-out lo", layering().getFadeOutLowCycle(), "90", 80, &Zone::getFadeOutLow, 80 },
        { "x-out hi", layering().getFadeOutHighCycle(), "120", 127, &Zone::getFadeOutHigh, 127 },
    };
    for (const auto& c : cycles)
        EXPECT_EQ (c.cycle.getText(), c.shown) << c.name;
    EXPECT_EQ (playing().getTriggerBox().getText(), "Release");
    EXPECT_EQ (layering().getCurveBox().getText(), "Linear");
    EXPECT_EQ (layering().getInterpolationBox().getText(), "Cubic");
    EXPECT_EQ (zones[1]->getSequenceLength(), 5);   // showing changes nothing

    for (const auto& c : cycles)
    {
        c.cycle.choose (c.chosen);
        for (auto* zone : zones)
            EXPECT_EQ (c.read (*zone), c.written) << c.name;
    }
    playing().getGroupCycle().choose (0);
    EXPECT_EQ (playing().getGroupCycle().getText(), "off");

    struct BoxCase
    {
        const char* name;
        juce::ComboBox& box;
        int id;
        std::function<int (const Zone&)> read;
        int written;
    };
    const BoxCase boxes[] = {
        { "trigger", playing().getTriggerBox(), 1, [] (const Zone& z) { return int (z.getTrigger()); }, int (Trigger::Attack) },
        { "trigger", playing().getTriggerBox(), 2, [] (const Zone& z) { return int (z.getTrigger()); }, int (Trigger::Release) },
        { "curve", layering().getCurveBox(), 1, [] (const Zone& z) { return int (z.getCrossfadeCurve()); }, int (CrossfadeCurve::EqualPower) },
        { "interp", layering().getInterpolationBox(), 2, [] (const Zone& z) { return int (z.getInterpolation()); }, int (Interpolation::Linear) },
        { "interp", layering().getInterpolationBox(), 1, [] (const Zone& z) { return int (z.getInterpolation()); }, int (Interpolation::None) },
    };
    for (const auto& b : boxes)
    {
        b.box.setSelectedId (b.id, juce::sendNotificationSync);
        for (auto* zone : zones)
            EXPECT_EQ (b.read (*zone), b.written) << b.name;
    }
    const juce::StringArray interpolations { "None", "Linear", "Cubic" };
    for (int i = 0; i < interpolations.size(); ++i)
        EXPECT_EQ (layering().getInterpolationBox().getItemText (i), interpolations[i]);
    EXPECT_EQ (layering().getCurveBox().getItemText (0), "Power");
}

TEST_F (PlayingSectionsTest, RangeEndsPushTheOtherAlong)
{
    const auto zones = selectPair();
    struct Case
    {
        SamplerGUI::CycleComponent& cycle;
        int index;
        SamplerGUI::CycleComponent& other;
        const char* otherShown;
        std::function<bool (const Zone&)> holds;
    };
    const Case cases[] = {
        { playing().getRandomLowCycle(), 90, playing().getRandomHighCycle(), "0.90",
          [] (const Zone& z) { return z.getRandomLow() == 0.9f && z.getRandomHigh() == 0.9f; } },
        { playing().getRandomHighCycle(), 5, playing().getRandomLowCycle(), "0.05",
          [] (const Zone& z) { return z.getRandomLow() == 0.05f && z.getRandomHigh() == 0.05f; } },
        { layering().getFadeInHighCycle(), 3, layering().getFadeInLowCycle(), "3",
          [] (const Zone& z) { return z.getFadeInLow() == 3 && z.getFadeInHigh() == 3; } },
        { layering().getFadeOutLowCycle(), 125, layering().getFadeOutHighCycle(), "125",
          [] (const Zone& z) { return z.getFadeOutLow() == 125 && z.getFadeOutHigh() == 125; } },
    };
    for (const auto& c : cases)
    {
        c.cycle.choose (c.index);
        EXPECT_EQ (c.other.getText(), c.otherShown);   // the section showed the pushed end at once
        for (auto* zone : zones)
            EXPECT_TRUE (c.holds (*zone)) << c.otherShown;
    }
}
