#pragma once

#include "gui/framework/UISection.h"
#include "gui/framework/ZoneSettingBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace SamplerGUI
{

/** "Name & Ranges": name, key and velocity ranges, root note, key tracking
    and pitch-bend range of the one selected zone. A range edit keeps the
    range ordered by pushing its other end along, and the editor repaints so
    the keyboard shows the new range at once. */
class UISectionNameRanges : public UISection
{
public:
    explicit UISectionNameRanges (UIPage& page);

    void refresh() override;
    void resized() override;

    /** The 128 note names, note 0 first. */
    static juce::StringArray noteNames();

    CycleComponent& getLowNoteCycle() noexcept { return lowNoteCycle; }
    CycleComponent& getHighNoteCycle() noexcept { return highNoteCycle; }
    CycleComponent& getRootNoteCycle() noexcept { return rootNoteCycle; }
    CycleComponent& getLowVelocityCycle() noexcept { return lowVelocityCycle; }
    CycleComponent& getHighVelocityCycle() noexcept { return highVelocityCycle; }
    CycleComponent& getKeytrackCycle() noexcept { return keytrackCycle; }
    CycleComponent& getPitchBendCycle() noexcept { return pitchBendCycle; }
    juce::Label& getNameLabel() noexcept { return nameLabel; }

private:
    void makeCaption (juce::Label& caption, juce::Rectangle<int> bounds);
    void makeCycle (CycleComponent& cycle, juce::Rectangle<int> bounds);
    void makeNameLabel();
    void bindSettings();

    juce::Label lowCaption { {}, "low" };
    CycleComponent lowNoteCycle { noteNames() };
    juce::Label highCaption { {}, "hi" };
    CycleComponent highNoteCycle { noteNames() };
    CycleComponent lowVelocityCycle;
    CycleComponent highVelocityCycle;
    juce::Label rootCaption { {}, "root" };
    juce::Label keyCaptionLeft { {}, "K" };
    juce::Label keyCaptionRight { {}, "K" };
    juce::Label velocityCaptionLeft { {}, "V" };
    juce::Label velocityCaptionRight { {}, "V" };
    juce::Label keytrackCaption { {}, "Keytrack:" };
    CycleComponent keytrackCycle;
    juce::Label pitchBendCaption { {}, "PB range:" };
    CycleComponent pitchBendCycle;
    juce::Label nameLabel;
    CycleComponent rootNoteCycle { noteNames() };
    ZoneSettingBinding binding { *this, ZoneSettingBinding::Reach::singleSelectionOnly };
};

} // namespace SamplerGUI
