#include "editor/EditorFixture.h"

#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/zone/Zone.h"
#include "gui/keyboard/UISectionSamplerKeyboard.h"
#include "gui/zones/UIPageZones.h"
#include "support/SineZones.h"

#include <atomic>
#include <thread>

using TestSupport::EditorFixture;

namespace
{
    /** A section that reads and writes its zones the way every section does. */
    struct EditingSection : SamplerGUI::UISection
    {
        using UISection::UISection;

        void refresh() override
        {
            shownName = getRepresentativeZone() != nullptr ? getRepresentativeZone()->getName() : std::string {};
        }

        void paint (juce::Graphics& g) override
        {
            const auto access = getContext().access();
            if (! access)
                return;
            for (auto* zone : selectedZones)
                g.drawText (zone->getName(), getLocalBounds(), juce::Justification::centred);
        }

        void edit (int round)
        {
            editSelectedZones ([round] (SamplerEngine::Zone& zone) { zone.setGain (0.5f + 0.01f * static_cast<float> (round % 10)); });
            if (auto* zone = getRepresentativeZone(); zone != nullptr)
            {
                const auto access = getContext().access();
                if (access)
                    getContext().renameZone (*zone, "renamed " + std::to_string (round));
            }
        }

        std::string shownName;
    };

    juce::MemoryBlock stateWithZones (int count)
    {
        PluginProcessor source;
        for (int i = 0; i < count; ++i)
            source.getMulti().getPart (static_cast<std::size_t> (i % 3))->addZone (SineZones::makeZone ("zone " + std::to_string (i), 0, 127));
        juce::MemoryBlock state;
        source.getStateInformation (state);
        return state;
    }
}

TEST_F (EditorFixture, StateRestoredOnAnotherThreadWhileTheEditorPaintsAndEdits)
{
    EditingSection section (page(), "Watch");
    section.setBounds (0, 0, 200, 60);
    const auto stateA = stateWithZones (4);
    const auto stateB = stateWithZones (7);
    processor.setStateInformation (stateA.getData(), static_cast<int> (stateA.getSize()));
    editor().catchUpWithEngine();

    constexpr int restores = 60;
    std::atomic<int> done { 0 };
    std::thread host ([&] {
        for (int i = 0; i < restores; ++i)
        {
            const auto& state = (i % 2 == 0) ? stateB : stateA;
            processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);   // a save reads the names the editor renames
            done.store (i + 1);
        }
    });

    int round = 0;
    while (done.load() < restores || round < 20)
    {
        editor().catchUpWithEngine();   // the editor's timer
        keyboard().selectZonesOfLayer (-1);
        section.edit (round);
        section.createComponentSnapshot (section.getLocalBounds());
        snapshot();
        ++round;
    }
    host.join();

    // Caught up with the last restore, the editor only knows installed zones.
    editor().catchUpWithEngine();
    keyboard().selectZonesOfLayer (-1);
    const auto* current = processor.getMulti().getPart (0);
    for (auto* zone : section.getSelectedZones())
        EXPECT_TRUE (current->containsZone (zone));
    EXPECT_EQ (section.getSelectedZones().size(), current->getZones().size());
}

TEST_F (EditorFixture, RestoreOnTheMessageThreadDropsTheSelectionFirst)
{
    EditingSection section (page(), {});
    part (0).addZone (SineZones::makeZone ("before", 0, 127));
    keyboard().selectZonesOfLayer (-1);
    ASSERT_EQ (section.getSelectedZones().size(), 1u);
    ASSERT_EQ (section.shownName, "before");

    const auto state = stateWithZones (2);
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_TRUE (section.getSelectedZones().empty());
    EXPECT_TRUE (section.shownName.empty());
    EXPECT_TRUE (keyboard().getSelectedZones().empty());
    snapshot();
    section.edit (1);   // nothing selected: nothing touched
    EXPECT_EQ (part (0).getZones()[0]->getName(), "zone 0");
}

TEST_F (EditorFixture, EditorThatMissedARestoreTouchesNoZoneUntilItCatchesUp)
{
    EditingSection section (page(), {});
    part (0).addZone (SineZones::makeZone ("before", 0, 127));
    keyboard().selectZonesOfLayer (-1);
    ASSERT_EQ (section.getSelectedZones().size(), 1u);

    const auto state = stateWithZones (1);
    std::thread host ([&] { processor.setStateInformation (state.getData(), static_cast<int> (state.getSize())); });
    host.join();

    // The old zone is gone; the section still names it but every access says so.
    EXPECT_FALSE (static_cast<bool> (editor().access()));
    section.edit (2);
    section.createComponentSnapshot (section.getLocalBounds());
    keyboard().selectZonesOfLayer (-1);
    keyboard().deleteSelectedZones();
    EXPECT_EQ (part (0).getZones().size(), 1u);

    editor().catchUpWithEngine();
    EXPECT_TRUE (static_cast<bool> (editor().access()));
    EXPECT_TRUE (section.getSelectedZones().empty());
    keyboard().selectZonesOfLayer (-1);
    section.edit (3);
    EXPECT_EQ (part (0).getZones()[0]->getName(), "renamed 3");
}
