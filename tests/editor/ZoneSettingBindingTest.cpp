#include "editor/SectionFixture.h"

#include "gui/framework/CycleComponent.h"
#include "gui/framework/UISection.h"
#include "gui/framework/ZoneSettingBinding.h"

#include <functional>
#include <iterator>
#include <thread>

using SamplerEngine::PlayMode;
using SamplerEngine::Zone;
using SamplerGUI::ZoneSettingBinding;
using TestSupport::SectionFixture;

namespace
{
    /** A section with one control of every kind the binding takes, each bound to a zone setting. */
    struct BoundSection : SamplerGUI::UISection
    {
        BoundSection (SamplerGUI::UIPage& page, ZoneSettingBinding::Reach reach) : UISection (page, "Bound"), binding (*this, reach)
        {
            slider.setRange (-100.0, 100.0, 1.0);
            for (const auto mode : Zone::getPlayModes())
                box.addItem (Zone::playModeName (mode), mode);
            button.setClickingTogglesState (true);

            binding.bind (
                slider, [] (const Zone& zone) { return static_cast<double> (zone.getDetune()); },
                [] (Zone& zone, double cents) { zone.setDetune (static_cast<float> (cents)); });
            binding.bind (
                box, [] (const Zone& zone) { return static_cast<int> (zone.getPlayMode()); },
                [] (Zone& zone, int id) { zone.setPlayMode (static_cast<PlayMode> (id)); });
            binding.bind (
                button, [] (const Zone& zone) { return zone.isReverse(); }, [] (Zone& zone, bool on) { zone.setReverse (on); });
            binding.bind (
                cycle, [] (const Zone& zone) { return static_cast<double> (zone.getKeyTrack()); },
                [] (Zone& zone, double percent) { zone.setKeyTrack (static_cast<float> (percent)); },
                [] (const Zone&) { return ZoneSettingBinding::CycleRange { -400.0, 400.0, 1.0, "{:.0f}", "%" }; });
            binding.bind (
                label, [] (const Zone& zone) { return juce::String (zone.getName()); },
                [] (Zone& zone, const juce::String& name) { zone.setName (name.toStdString()); });
            binding.onEdit = [this] { ++edits; };
        }

        void refresh() override
        {
            const auto access = getContext().access();
            if (auto* zone = access ? getRepresentativeZone() : nullptr)
                binding.show (*zone);
        }

        void select (ZoneSet zones)
        {
            setSelectedZones (std::move (zones));
            refresh();
        }

        juce::Slider slider;
        juce::ComboBox box;
        juce::TextButton button;
        SamplerGUI::CycleComponent cycle;
        juce::Label label;
        ZoneSettingBinding binding;
        int edits = 0;
    };

    /** One control kind: what it shows of the first zone, a change the user makes, and that change in a zone. */
    struct ControlCase
    {
        const char* kind;
        std::function<juce::String (BoundSection&)> shown;
        std::function<void (BoundSection&)> change;
        std::function<bool (const Zone&)> holdsTheChange;
    };

    const ControlCase controlCases[] = {
        { "slider", [] (BoundSection& s) { return juce::String (juce::roundToInt (s.slider.getValue())); },
          [] (BoundSection& s) { s.slider.setValue (-20.0, juce::sendNotificationSync); },
          [] (const Zone& zone) { return zone.getDetune() == -20.0f; } },
        { "combo box", [] (BoundSection& s) { return s.box.getText(); },
          [] (BoundSection& s) { s.box.setSelectedId (static_cast<int> (PlayMode::LoopUntilRelease), juce::sendNotificationSync); },
          [] (const Zone& zone) { return zone.getPlayMode() == PlayMode::LoopUntilRelease; } },
        // The first zone's switch is on: off, then on again, so the other zone changes too.
        // (Clicked as a click delivers it, without a message loop that would let the editor's timer run.)
        { "button", [] (BoundSection& s) { return juce::String (s.button.getToggleState() ? "on" : "off"); },
          [] (BoundSection& s) {
              s.button.setToggleState (false, juce::sendNotificationSync);
              s.button.setToggleState (true, juce::sendNotificationSync);
          },
          [] (const Zone& zone) { return zone.isReverse(); } },
        { "cycle", [] (BoundSection& s) { return s.cycle.getText(); }, [] (BoundSection& s) { s.cycle.choose (375); },
          [] (const Zone& zone) { return zone.getKeyTrack() == -25.0f; } },
        { "label", [] (BoundSection& s) { return s.label.getText(); },
          [] (BoundSection& s) { s.label.setText ("renamed", juce::sendNotificationSync); },
          [] (const Zone& zone) { return zone.getName() == "renamed"; } },
    };

    const char* const firstZoneShows[] = { "7", "Shot", "on", "50%", "first" };

    class ZoneSettingBindingTest : public SectionFixture
    {
    protected:
        /** Two zones; the first (the representative) holds a value of its own in every bound setting. */
        std::vector<Zone*> addTwoZones()
        {
            auto zones = addZones (2);
            auto& first = *zones[0];
            first.setDetune (7.0f);
            first.setPlayMode (PlayMode::Shot);
            first.setReverse (true);
            first.setKeyTrack (50.0f);
            first.setName ("first");
            return zones;
        }
    };
}

TEST_F (ZoneSettingBindingTest, EveryControlKindShowsTheFirstZoneAndWritesEverySelectedZone)
{
    for (std::size_t i = 0; i < std::size (controlCases); ++i)
    {
        const auto& c = controlCases[i];
        SCOPED_TRACE (c.kind);
        const auto zones = addTwoZones();
        BoundSection section (page(), ZoneSettingBinding::Reach::everySelectedZone);
        section.select ({ zones.begin(), zones.end() });

        EXPECT_EQ (c.shown (section), firstZoneShows[i]);
        EXPECT_EQ (zones[1]->getDetune(), 0.0f) << "showing writes nothing";
        EXPECT_EQ (zones[1]->getName(), "zone");
        EXPECT_EQ (section.edits, 0);

        c.change (section);
        for (auto* zone : zones)
            EXPECT_TRUE (c.holdsTheChange (*zone));
        EXPECT_GE (section.edits, 1);
    }
}

TEST_F (ZoneSettingBindingTest, WhatAnEditDoesNotReach)
{
    const auto zones = addTwoZones();

    // A box that shows no item (a value outside its list was shown) writes nothing.
    const auto secondMode = zones[1]->getPlayMode();
    BoundSection every (page(), ZoneSettingBinding::Reach::everySelectedZone);
    every.select ({ zones.begin(), zones.end() });
    every.box.setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (zones[0]->getPlayMode(), PlayMode::Shot);
    EXPECT_EQ (zones[1]->getPlayMode(), secondMode);
    EXPECT_EQ (every.edits, 0);

    // A single-zone binding writes only while exactly one zone is selected.
    BoundSection single (page(), ZoneSettingBinding::Reach::singleSelectionOnly);
    single.select ({ zones.begin(), zones.end() });
    single.slider.setValue (30.0, juce::sendNotificationSync);
    EXPECT_EQ (zones[0]->getDetune(), 7.0f);
    EXPECT_EQ (zones[1]->getDetune(), 0.0f);
    EXPECT_EQ (single.edits, 0);
    single.select ({ zones[1] });
    single.slider.setValue (30.0, juce::sendNotificationSync);
    EXPECT_EQ (zones[1]->getDetune(), 30.0f);
    EXPECT_EQ (zones[0]->getDetune(), 7.0f);
    EXPECT_EQ (single.edits, 1);

    // A binding that is gone no longer hears its controls.
    {
        juce::Slider slider;
        {
            ZoneSettingBinding binding (every);
            binding.bind (
                slider, [] (const Zone&) { return 0.0; }, [] (Zone& zone, double cents) { zone.setDetune (static_cast<float> (cents)); });
        }
        slider.setValue (55.0, juce::sendNotificationSync);
        EXPECT_EQ (zones[0]->getDetune(), 7.0f);
        EXPECT_EQ (zones[1]->getDetune(), 30.0f);
    }
}

// The host restores a state on its own thread: the section's zones are freed,
// and its controls' edits touch none of them (run under AddressSanitizer).
TEST_F (ZoneSettingBindingTest, StaleZonesAreNeverWritten)
{
    const auto zones = addTwoZones();
    BoundSection section (page(), ZoneSettingBinding::Reach::everySelectedZone);
    section.select ({ zones.begin(), zones.end() });

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    std::thread host ([&] { processor.setStateInformation (state.getData(), static_cast<int> (state.getSize())); });
    host.join();

    for (const auto& c : controlCases)
        c.change (section);
    EXPECT_EQ (section.edits, 0);
    for (const auto& zone : part (0).getZones())
    {
        EXPECT_NE (zone->getDetune(), -20.0f);
        EXPECT_NE (zone->getName(), "renamed");
    }
}
