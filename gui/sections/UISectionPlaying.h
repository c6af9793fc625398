#pragma once

#include "gui/framework/UISection.h"
#include "gui/framework/ZoneSettingBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace SamplerGUI
{

/** "Playing": when a selected zone sounds at all. Its turn in a round robin
    (sequence length and position), its random range, its choke group and
    the group that cuts it, and whether the key going down or the note's end
    starts it. The random range stays ordered: an end moved past the other
    pushes it along. */
class UISectionPlaying : public UISection
{
public:
    explicit UISectionPlaying (UIPage& page);

    void refresh() override;

    CycleComponent& getSequenceLengthCycle() noexcept { return sequenceLengthCycle; }
    CycleComponent& getSequencePositionCycle() noexcept { return sequencePositionCycle; }
    CycleComponent& getRandomLowCycle() noexcept { return randomLowCycle; }
    CycleComponent& getRandomHighCycle() noexcept { return randomHighCycle; }
    CycleComponent& getGroupCycle() noexcept { return groupCycle; }
    CycleComponent& getCutByCycle() noexcept { return cutByCycle; }
    juce::ComboBox& getTriggerBox() noexcept { return triggerBox; }

private:
    void bindSettings();

    juce::Label sequenceLengthCaption { {}, "Seq. length" };
    CycleComponent sequenceLengthCycle;
    juce::Label sequencePositionCaption { {}, "Seq. pos." };
    CycleComponent sequencePositionCycle;
    juce::Label randomLowCaption { {}, "Rand lo" };
    CycleComponent randomLowCycle;
    juce::Label randomHighCaption { {}, "Rand hi" };
    CycleComponent randomHighCycle;
    juce::Label groupCaption { {}, "Group" };
    CycleComponent groupCycle;
    juce::Label cutByCaption { {}, "Cut by" };
    CycleComponent cutByCycle;
    juce::Label triggerCaption { {}, "Trigger" };
    juce::ComboBox triggerBox { "Trigger" };
    ZoneSettingBinding binding { *this };
};

} // namespace SamplerGUI
