#include "editor/ZoneSelection.h"
#include "support/TestZones.h"

#include "gui/sections/NoteNames.h"
#include "gui/sections/UISectionNameRanges.h"
#include "gui/sections/UISectionOutput.h"
#include "gui/sections/UISectionSample.h"

#include <cmath>

using TestSupport::EditorFixture;
using TestSupport::addAndSelect;
using TestSupport::addAndSelectAll;
using SamplerEngine::PlayMode;
using SamplerEngine::Zone;

namespace
{
    class ZoneSectionsTest : public EditorFixture
    {
    protected:
        SamplerGUI::UISectionNameRanges& names() { return page().getNameRangesSection(); }
        SamplerGUI::UISectionSample& sample() { return page().getSampleSection(); }
        SamplerGUI::UISectionOutput& output() { return page().getOutputSection(); }

        /** What a drag that lands on an item does: the cycle shows it and tells its listeners. */
        static void choose (SamplerGUI::CycleComponent& cycle, int index) { cycle.choose (index); }

        static juce::String sliderText (juce::Slider& slider) { return slider.getTextFromValue (slider.getValue()); }

        static bool controlsShown (juce::Component& section)
        {
            for (auto* child : section.getChildren())
                if (child != static_cast<SamplerGUI::UISection&> (section).getTitleLabel() && ! child->isVisible())
                    return false;
            return true;
        }

        static bool onlyTitleShown (juce::Component& section)
        {
            for (auto* child : section.getChildren())
                if (child->isVisible() != (child == static_cast<SamplerGUI::UISection&> (section).getTitleLabel()))
                    return false;
            return true;
        }

        std::unique_ptr<Zone> rangedZone()
        {
            auto zone = TestSupport::makeZone ({});
            zone->setMinNote (48);
            zone->setMaxNote (72);
            zone->setBaseNote (60);
            zone->setMinVelocity (0);
            zone->setMaxVelocity (127);
            zone->setKeyTrack (100.0f);
            zone->setPitchBendRange (2.0f);
            return zone;
        }
    };
}

TEST (NoteNames, PitchClassPaddingAndOctave)
{
    const std::pair<int, const char*> names[] = {
        { 0, "C -2" }, { 1, "C#-2" }, { 24, "C  0" }, { 25, "C# 0" }, { 60, "C  3" }, { 127, "G  8" }, { 11, "B -2" },
    };
    for (const auto& [note, text] : names)
        EXPECT_EQ (SamplerGUI::NoteNames::withOctave (note), text) << note;
    const auto items = SamplerGUI::UISectionNameRanges::noteNames();
    ASSERT_EQ (items.size(), 128);
    EXPECT_EQ (items[60], "C  3");
}

TEST_F (ZoneSectionsTest, NewEditorHidesEveryControlAndPlacesTheSections)
{
    EXPECT_EQ (names().getBounds(), juce::Rectangle<int> (194, 335, 204, 133));
    EXPECT_EQ (sample().getBounds(), juce::Rectangle<int> (194, 198, 204, 133));
    EXPECT_EQ (output().getBounds(), juce::Rectangle<int> (818, 198, 204, 133));
    for (auto* section : { (juce::Component*) &names(), (juce::Component*) &sample(), (juce::Component*) &output() })
        EXPECT_TRUE (onlyTitleShown (*section));
    EXPECT_EQ (names().getTitleLabel()->getText(), "Name & Ranges");
    EXPECT_EQ (names().getTitleLabel()->getBounds(), juce::Rectangle<int> (0, 0, 204, 18));
    EXPECT_EQ (sample().getTitleLabel()->getText(), "Sample");
    EXPECT_EQ (output().getTitleLabel()->getText(), "Output");
    EXPECT_EQ (sample().getDetuneSlider().getBounds(), juce::Rectangle<int> (48, 32, 150, 25));
    EXPECT_EQ (output().getGainSlider().getBounds(), juce::Rectangle<int> (4, 92, 180, 25));
    EXPECT_EQ (names().getKeytrackCycle().getBounds(), juce::Rectangle<int> (52, 108, 52, 14));

    const auto image = snapshot();
    EXPECT_EQ (pixel (image, 194 + 100, 32 + 335 + 60), 0xff204040u);   // the section's own background
}

TEST_F (ZoneSectionsTest, NameAndRangesShowsTheOneSelectedZone)
{
    addAndSelect (editor(), rangedZone());
    EXPECT_TRUE (controlsShown (names()));
    const std::pair<SamplerGUI::CycleComponent*, const char*> shown[] = {
        { &names().getLowNoteCycle(), "C  2" },       { &names().getHighNoteCycle(), "C  4" },
        { &names().getRootNoteCycle(), "C  3" },      { &names().getLowVelocityCycle(), "0" },
        { &names().getHighVelocityCycle(), "127" },   { &names().getKeytrackCycle(), "100%" },
        { &names().getPitchBendCycle(), "2.0st" },
    };
    for (const auto& [cycle, text] : shown)
        EXPECT_EQ (cycle->getText(), text);
    EXPECT_EQ (names().getNameLabel().getText(), "test");
    EXPECT_TRUE (names().getNameLabel().isEditableOnSingleClick());
    EXPECT_FALSE (names().getNameLabel().isEditableOnDoubleClick());

    addAndSelect (editor(), rangedZone());   // two zones: only the title
    EXPECT_TRUE (onlyTitleShown (names()));
    EXPECT_TRUE (controlsShown (sample()));
    EXPECT_TRUE (controlsShown (output()));
}

TEST_F (ZoneSectionsTest, RangeEditsKeepTheRangesOrdered)
{
    auto* zone = addAndSelect (editor(), rangedZone());
    struct Case
    {
        SamplerGUI::CycleComponent* cycle;
        int index;
        int minNote, maxNote, minVelocity, maxVelocity;
        const char* highNoteText;
    };
    const Case cases[] = {
        { &names().getLowNoteCycle(), 80, 80, 80, 0, 127, "G# 4" },     // the high end is pushed along
        { &names().getHighNoteCycle(), 40, 40, 40, 0, 127, "E  1" },    // and the low end
        { &names().getHighNoteCycle(), 90, 40, 90, 0, 127, "F# 5" },
        { &names().getLowVelocityCycle(), 100, 40, 90, 100, 127, "F# 5" },
        { &names().getHighVelocityCycle(), 20, 40, 90, 20, 20, "F# 5" },
        { &names().getLowVelocityCycle(), 30, 40, 90, 30, 30, "F# 5" },
    };
    for (const auto& c : cases)
    {
        choose (*c.cycle, c.index);
        EXPECT_EQ (zone->getMinNote(), c.minNote);
        EXPECT_EQ (zone->getMaxNote(), c.maxNote);
        EXPECT_EQ (zone->getMinVelocity(), c.minVelocity);
        EXPECT_EQ (zone->getMaxVelocity(), c.maxVelocity);
        EXPECT_EQ (names().getHighNoteCycle().getText(), c.highNoteText);   // the section refreshed itself
        EXPECT_EQ (names().getHighVelocityCycle().getIndex(), c.maxVelocity);
    }
    choose (names().getRootNoteCycle(), 64);
    EXPECT_EQ (zone->getBaseNote(), 64);
}

TEST_F (ZoneSectionsTest, KeytrackPitchBendAndName)
{
    auto made = rangedZone();
    made->setKeyTrack (-12.6f);
    made->setPitchBendRange (40.0f);   // outside the cycle's items
    auto* zone = addAndSelect (editor(), std::move (made));
    EXPECT_EQ (names().getKeytrackCycle().getText(), "-13%");
    EXPECT_EQ (zone->getKeyTrack(), -12.6f);   // showing changes nothing
    EXPECT_EQ (names().getPitchBendCycle().getText(), "");

    choose (names().getKeytrackCycle(), names().getKeytrackCycle().getIndex());
    EXPECT_EQ (zone->getKeyTrack(), -13.0f);
    choose (names().getPitchBendCycle(), 145);
    EXPECT_EQ (zone->getPitchBendRange(), 2.5f);
    EXPECT_EQ (names().getPitchBendCycle().getText(), "2.5st");

    names().getNameLabel().setText ("pad", juce::sendNotificationSync);
    EXPECT_EQ (zone->getName(), "pad");
    names().getNameLabel().setText ({}, juce::sendNotificationSync);
    EXPECT_EQ (zone->getName(), "");
}

TEST_F (ZoneSectionsTest, OutputShowsDecibelsAndPercentAndWritesEveryZone)
{
    auto first = TestSupport::makeZone ({});
    first->setPan (0.25f);
    first->setOutputBus (2);
    const auto zones = addAndSelectAll (editor(), [&] {
        std::vector<std::unique_ptr<Zone>> made;
        made.push_back (std::move (first));
        made.push_back (TestSupport::makeZone ({}));
        made.back()->setPan (0.25f);
        made.back()->setOutputBus (2);
        return made;
    }());
    auto& box = output().getOutputBusBox();
    ASSERT_EQ (box.getNumItems(), 8);
    EXPECT_EQ (box.getItemText (0), "Output 1");
    EXPECT_EQ (box.getItemId (7), 8);
    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_EQ (sliderText (output().getPanSlider()), "25%");
    EXPECT_EQ (output().getGainSlider().getValue(), 0.0);
    EXPECT_EQ (sliderText (output().getGainSlider()), "0.00dB");
    EXPECT_EQ (SamplerGUI::UISectionOutput::decibelsOfGain (1.0f), 0.0);
    EXPECT_EQ (SamplerGUI::UISectionOutput::decibelsOfGain (0.0f), -96.0);

    output().getGainSlider().setValue (-6.0, juce::sendNotificationSync);
    output().getPanSlider().setValue (-40.0, juce::sendNotificationSync);
    box.setSelectedId (6, juce::sendNotificationSync);
    for (auto* zone : zones)
    {
        EXPECT_EQ (zone->getGain(), float (std::pow (10.0, -0.3)));
        EXPECT_NEAR (zone->getGain(), 0.501, 0.001);
        EXPECT_EQ (zone->getPan(), -0.4f);
        EXPECT_EQ (zone->getOutputBus(), 5);
    }
}

TEST_F (ZoneSectionsTest, SampleShowsTheRepresentativeAndWritesEveryZone)
{
    auto* loop = addAndSelect (editor(), TestSupport::makeZone ({}, PlayMode::Loop));
    loop->setDetune (3.7f);
    keyboard().selectZonesOfLayer (-1);
    EXPECT_EQ (sample().getDetuneSlider().getValue(), 4.0);
    EXPECT_EQ (sliderText (sample().getDetuneSlider()), "4cts");
    EXPECT_EQ (loop->getDetune(), 3.7f);   // kept until the slider moves

    auto* shot = addAndSelect (editor(), TestSupport::makeZone ({}, PlayMode::Shot));
    auto* representative = std::min (loop, shot);
    EXPECT_EQ (sample().getPlayModeBox().getSelectedId(), int (representative->getPlayMode()));
    EXPECT_EQ (sample().getPlayModeBox().getText(), representative == loop ? "Loop" : "Shot");
    EXPECT_EQ (loop->getPlayMode(), PlayMode::Loop);   // selecting changes neither zone
    EXPECT_EQ (shot->getPlayMode(), PlayMode::Shot);

    sample().getPlayModeBox().setSelectedId (4, juce::sendNotificationSync);
    click (sample().getReverseButton());
    sample().getDetuneSlider().setValue (-20.0, juce::sendNotificationSync);
    for (auto* zone : { loop, shot })
    {
        EXPECT_EQ (zone->getPlayMode(), PlayMode::LoopUntilRelease);
        EXPECT_TRUE (zone->isReverse());
        EXPECT_EQ (zone->getDetune(), -20.0f);
    }
    const juce::StringArray modes { "Standard", "Loop", "Shot", "LoopUntilRelease" };
    for (int id = 1; id <= 4; ++id)
        EXPECT_EQ (sample().getPlayModeBox().getItemText (id - 1), modes[id - 1]);
}
