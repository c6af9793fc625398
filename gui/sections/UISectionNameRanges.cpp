#include "gui/sections/UISectionNameRanges.h"

#include "engine/zone/Zone.h"
#include "gui/framework/EditorColours.h"
#include "gui/sections/NoteNames.h"

namespace SamplerGUI
{

namespace
{
    constexpr int captionWidth = 18;
    constexpr int keyRow = 68;
    constexpr int velocityRow = 88;
    constexpr int rowHeight = 14;
    constexpr int keytrackLimit = 400;
    constexpr double pitchBendMinimum = -12.0;
    constexpr double pitchBendStep = 0.1;

    juce::StringArray numberTexts (int count)
    {
        juce::StringArray texts;
        for (int i = 0; i < count; ++i)
            texts.add (juce::String (i));
        return texts;
    }

    using SamplerEngine::Zone;
    using ZoneGetter = std::int32_t (Zone::*)() const noexcept;
    using ZoneSetter = void (Zone::*)(std::int32_t) noexcept;

    void bindNumber (ZoneSettingBinding& binding, CycleComponent& cycle, ZoneGetter get, ZoneSetter set)
    {
        binding.bind (
            cycle, [get] (const Zone& zone) { return static_cast<double> ((zone.*get)()); },
            [set] (Zone& zone, double value) { (zone.*set) (juce::roundToInt (value)); });
    }

    /** The two ends of a range: an end moved past the other pushes it along, so the range stays ordered. */
    void bindRange (ZoneSettingBinding& binding, CycleComponent& lowCycle, CycleComponent& highCycle,
                    ZoneGetter getLow, ZoneSetter setLow, ZoneGetter getHigh, ZoneSetter setHigh)
    {
        binding.bind (
            lowCycle, [getLow] (const Zone& zone) { return static_cast<double> ((zone.*getLow)()); },
            [=] (Zone& zone, double value) {
                (zone.*setLow) (juce::roundToInt (value));
                if ((zone.*getHigh)() < (zone.*getLow)())
                    (zone.*setHigh) ((zone.*getLow)());
            });
        binding.bind (
            highCycle, [getHigh] (const Zone& zone) { return static_cast<double> ((zone.*getHigh)()); },
            [=] (Zone& zone, double value) {
                (zone.*setHigh) (juce::roundToInt (value));
                if ((zone.*getHigh)() < (zone.*getLow)())
                    (zone.*setLow) ((zone.*getHigh)());
            });
    }
}

juce::StringArray UISectionNameRanges::noteNames()
{
    juce::StringArray names;
    for (int note = 0; note < SamplerEngine::noteCount; ++note)
        names.add (NoteNames::withOctave (note));
    return names;
}

UISectionNameRanges::UISectionNameRanges (UIPage& owner)
    : UISection (owner, "Name & Ranges"), lowVelocityCycle (numberTexts (128)), highVelocityCycle (numberTexts (128))
{
    keytrackCycle.setRange (-keytrackLimit, keytrackLimit, 1.0, "{:.0f}", "%");
    pitchBendCycle.setRange (pitchBendMinimum, -pitchBendMinimum, pitchBendStep, "{:.1f}", "st");

    makeCaption (lowCaption, { 32, 52, 32, rowHeight });
    makeCycle (lowNoteCycle, { 32, keyRow, 38, rowHeight });
    makeCaption (highCaption, { 128, 52, 32, rowHeight });
    makeCycle (highNoteCycle, { 128, keyRow, 38, rowHeight });
    makeCycle (lowVelocityCycle, { 32, velocityRow, 38, rowHeight });
    makeCycle (highVelocityCycle, { 128, velocityRow, 38, rowHeight });
    makeCaption (rootCaption, { 80, 52, 32, rowHeight });
    makeCaption (keyCaptionLeft, { 0, keyRow, captionWidth, rowHeight });
    makeCaption (keyCaptionRight, { 186, keyRow, captionWidth, rowHeight });
    makeCaption (velocityCaptionLeft, { 0, velocityRow, captionWidth, rowHeight });
    makeCaption (velocityCaptionRight, { 186, velocityRow, captionWidth, rowHeight });
    makeCaption (keytrackCaption, { 0, 108, 56, rowHeight });
    makeCycle (keytrackCycle, { 52, 108, 52, rowHeight });
    makeCaption (pitchBendCaption, { 104, 108, 56, rowHeight });
    makeCycle (pitchBendCycle, { 156, 108, 44, rowHeight });
    makeNameLabel();
    makeCycle (rootNoteCycle, { 80, keyRow, 38, rowHeight });
    for (auto* cycle : { &lowNoteCycle, &highNoteCycle, &rootNoteCycle })
        cycle->setEntryUnit (ValueTextParser::Unit::note);   // "C#3" or a note number

    const auto keys = "Key range: the lowest and highest keys this zone plays on";
    const auto velocities = "Velocity range: how soft (low) to how hard (hi) a key must be struck for this zone to play";
    setTooltips ({
        { nameLabel, "Name of the zone: double-click to rename it" },
        { lowCaption, "The low end of the ranges below" },
        { highCaption, "The high end of the ranges below" },
        { rootCaption, "Root key: the key at which the sample plays at its own pitch" },
        { lowNoteCycle, keys },
        { highNoteCycle, keys },
        { rootNoteCycle, "Root key: the key at which the sample plays at its own pitch" },
        { lowVelocityCycle, velocities },
        { highVelocityCycle, velocities },
        { keyCaptionLeft, keys },
        { keyCaptionRight, keys },
        { velocityCaptionLeft, velocities },
        { velocityCaptionRight, velocities },
        { keytrackCycle, "Keytrack: how much the pitch follows the keys (100 % a semitone per key, 0 % the same pitch on every key)" },
        { keytrackCaption, "Keytrack: how much the pitch follows the keys (100 % a semitone per key, 0 % the same pitch on every key)" },
        { pitchBendCycle, "Pitch bend range: how far the pitch wheel bends this zone, in semitones" },
        { pitchBendCaption, "Pitch bend range: how far the pitch wheel bends this zone, in semitones" },
    });
    bindSettings();
}

void UISectionNameRanges::bindSettings()
{
    bindRange (binding, lowNoteCycle, highNoteCycle, &Zone::getMinNote, &Zone::setMinNote, &Zone::getMaxNote, &Zone::setMaxNote);
    bindNumber (binding, rootNoteCycle, &Zone::getBaseNote, &Zone::setBaseNote);
    bindRange (binding, lowVelocityCycle, highVelocityCycle, &Zone::getMinVelocity, &Zone::setMinVelocity,
               &Zone::getMaxVelocity, &Zone::setMaxVelocity);
    binding.bind (
        nameLabel, [] (const Zone& zone) { return juce::String (zone.getName()); },
        [this] (Zone& zone, const juce::String& name) { getContext().renameZone (zone, name.toStdString()); });
    binding.bind (
        keytrackCycle, [] (const Zone& zone) { return static_cast<double> (zone.getKeyTrack()); },
        [] (Zone& zone, double percent) { zone.setKeyTrack (static_cast<float> (percent)); });
    binding.bind (
        pitchBendCycle, [] (const Zone& zone) { return static_cast<double> (zone.getPitchBendRange()); },
        [] (Zone& zone, double semitones) { zone.setPitchBendRange (static_cast<float> (semitones)); });

    binding.onEdit = [this] {
        getContext().getEditorComponent().repaint();   // the keyboard shows the new ranges
        refresh();                                     // an end pushed along shows its new value
    };
}

void UISectionNameRanges::makeCaption (juce::Label& caption, juce::Rectangle<int> bounds)
{
    caption.setBounds (bounds);
    addAndMakeVisible (caption);
}

void UISectionNameRanges::makeCycle (CycleComponent& cycle, juce::Rectangle<int> bounds)
{
    cycle.setColour (juce::Label::outlineColourId, EditorColours::cycleOutline);
    cycle.setJustificationType (juce::Justification::centred);
    cycle.setBounds (bounds);
    addAndMakeVisible (cycle);
}

void UISectionNameRanges::makeNameLabel()
{
    nameLabel.setJustificationType (juce::Justification::left);
    nameLabel.setEditable (true, false, false);
    nameLabel.setColour (juce::Label::outlineColourId, EditorColours::cycleOutline);
    nameLabel.setColour (juce::Label::outlineWhenEditingColourId, EditorColours::editingOutline);
    nameLabel.setBounds (8, 28, 188, 18);
    addAndMakeVisible (nameLabel);
}

void UISectionNameRanges::resized()
{
    UISection::resized();
    keyCaptionRight.setTopLeftPosition (getWidth() - captionWidth, keyRow);
    velocityCaptionRight.setTopLeftPosition (getWidth() - captionWidth, velocityRow);
}

void UISectionNameRanges::refresh()
{
    const auto access = getContext().access();
    auto* zone = access && selectedZones.size() == 1 ? getRepresentativeZone() : nullptr;
    showControls (zone != nullptr);
    if (zone != nullptr)
        binding.show (*zone);
}

} // namespace SamplerGUI
