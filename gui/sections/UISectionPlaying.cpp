#include "gui/sections/UISectionPlaying.h"

#include "engine/zone/Zone.h"
#include "gui/framework/SectionControls.h"

namespace SamplerGUI
{

namespace
{
    constexpr int leftColumn = 2;
    constexpr int rightColumn = 104;
    constexpr int highestGroup = 127;

    /** The group numbers, 0 shown as "off": a zone in no group. */
    juce::StringArray groupTexts()
    {
        juce::StringArray texts { "off" };
        for (int group = 1; group <= highestGroup; ++group)
            texts.add (juce::String (group));
        return texts;
    }
}

UISectionPlaying::UISectionPlaying (UIPage& owner)
    : UISection (owner, "Playing"), groupCycle (groupTexts()), cutByCycle (groupTexts())
{
    using SamplerEngine::Zone;
    const auto longest = static_cast<double> (Zone::maximumSequenceLength);
    sequenceLengthCycle.setRange (1.0, longest, 1.0, "{:.0f}", {});
    sequencePositionCycle.setRange (1.0, longest, 1.0, "{:.0f}", {});
    randomLowCycle.setRange (0.0, 1.0, 0.01, "{:.2f}", {});
    randomHighCycle.setRange (0.0, 1.0, 0.01, "{:.2f}", {});

    addValueField (*this, sequenceLengthCaption, sequenceLengthCycle, { leftColumn, 26 });
    addValueField (*this, sequencePositionCaption, sequencePositionCycle, { rightColumn, 26 });
    addValueField (*this, randomLowCaption, randomLowCycle, { leftColumn, 48 });
    addValueField (*this, randomHighCaption, randomHighCycle, { rightColumn, 48 });
    addValueField (*this, groupCaption, groupCycle, { leftColumn, 70 });
    addValueField (*this, cutByCaption, cutByCycle, { rightColumn, 70 });

    triggerBox.addItem (Zone::triggerName (SamplerEngine::Trigger::Attack), static_cast<int> (SamplerEngine::Trigger::Attack) + 1);
    triggerBox.addItem (Zone::triggerName (SamplerEngine::Trigger::Release), static_cast<int> (SamplerEngine::Trigger::Release) + 1);
    addChoiceField (*this, triggerCaption, triggerBox, { leftColumn, 98 });

    const auto length = "Sequence length: the zone takes its turn once in this many notes of its key (1: every note)";
    const auto position = "Sequence position: which note of the sequence the zone plays on";
    const auto random = "Random range: each note draws a random number from 0 to 1; the zone plays when it falls from lo up to (not including) hi";
    const auto group = "Group: a note of this zone cuts off the zones that are cut by this group (off: none)";
    const auto cutBy = "Cut by: a note of a zone in this group cuts this zone off (off: never)";
    const auto trigger = "Trigger: Attack plays the zone when the key goes down, Release when the note ends";
    setTooltips ({
        { sequenceLengthCycle, length },
        { sequenceLengthCaption, length },
        { sequencePositionCycle, position },
        { sequencePositionCaption, position },
        { randomLowCycle, random },
        { randomLowCaption, random },
        { randomHighCycle, random },
        { randomHighCaption, random },
        { groupCycle, group },
        { groupCaption, group },
        { cutByCycle, cutBy },
        { cutByCaption, cutBy },
        { triggerBox, trigger },
        { triggerCaption, trigger },
    });
    bindSettings();
}

void UISectionPlaying::bindSettings()
{
    using SamplerEngine::Zone;
    bindNumberSetting (binding, sequenceLengthCycle, &Zone::getSequenceLength, &Zone::setSequenceLength);
    bindNumberSetting (binding, sequencePositionCycle, &Zone::getSequencePosition, &Zone::setSequencePosition);
    bindOrderedRange (binding, randomLowCycle, randomHighCycle, &Zone::getRandomLow, &Zone::setRandomLow,
                      &Zone::getRandomHigh, &Zone::setRandomHigh);
    bindNumberSetting (binding, groupCycle, &Zone::getChokeGroup, &Zone::setChokeGroup);
    bindNumberSetting (binding, cutByCycle, &Zone::getOffBy, &Zone::setOffBy);
    bindChoiceSetting (binding, triggerBox, &Zone::getTrigger, &Zone::setTrigger);

    binding.onEdit = [this] { refresh(); };   // an end pushed along shows its new value
}

void UISectionPlaying::refresh()
{
    const auto access = getContext().access();
    auto* zone = access ? getRepresentativeZone() : nullptr;
    showControls (zone != nullptr);
    if (zone != nullptr)
        binding.show (*zone);
}

} // namespace SamplerGUI
