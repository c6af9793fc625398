#include "gui/sections/UISectionNameRanges.h"

#include "engine/zone/Zone.h"
#include "gui/framework/EditorColours.h"
#include "gui/framework/SectionControls.h"
#include "gui/sections/NoteNames.h"

namespace SamplerGUI
{

namespace
{
    constexpr int captionWidth = 18;
    constexpr int keyRow = 68;
    constexpr int velocityRow = 88;
    constexpr int rowHeight = 14;
    constexpr int keytrackOffset = 400;
    constexpr double pitchBendMinimum = -12.0;
    constexpr double pitchBendStep = 0.1;

    juce::StringArray numberTexts (int count)
    {
        juce::StringArray texts;
        for (int i = 0; i < count; ++i)
            texts.add (juce::String (i));
        return texts;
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
    keytrackCycle.setRange (-keytrackOffset, keytrackOffset, 1.0, "{:.0f}", "%");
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
}

UISectionNameRanges::~UISectionNameRanges() = default;

void UISectionNameRanges::makeCaption (juce::Label& caption, juce::Rectangle<int> bounds)
{
    caption.setBounds (bounds);
    addAndMakeVisible (caption);
}

void UISectionNameRanges::makeCycle (CycleComponent& cycle, juce::Rectangle<int> bounds)
{
    cycle.setColour (juce::Label::outlineColourId, EditorColours::cycleOutline);
    cycle.setJustificationType (juce::Justification::centred);
    cycle.addListener (this);
    cycle.setBounds (bounds);
    addAndMakeVisible (cycle);
}

void UISectionNameRanges::makeNameLabel()
{
    nameLabel.setJustificationType (juce::Justification::left);
    nameLabel.setEditable (true, false, false);
    nameLabel.setColour (juce::Label::outlineColourId, EditorColours::cycleOutline);
    nameLabel.setColour (juce::Label::outlineWhenEditingColourId, EditorColours::editingOutline);
    nameLabel.addListener (this);
    nameLabel.setBounds (8, 28, 188, 18);
    addAndMakeVisible (nameLabel);
}

void UISectionNameRanges::paint (juce::Graphics& g)
{
    g.fillAll (EditorColours::sectionBackground);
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
    showControls (*this, getTitleLabel(), zone != nullptr);
    if (zone == nullptr)
        return;

    lowNoteCycle.setIndex (zone->getMinNote());
    highNoteCycle.setIndex (zone->getMaxNote());
    rootNoteCycle.setIndex (zone->getBaseNote());
    lowVelocityCycle.setIndex (zone->getMinVelocity());
    highVelocityCycle.setIndex (zone->getMaxVelocity());
    nameLabel.setText (zone->getName(), juce::dontSendNotification);
    keytrackCycle.setIndex (static_cast<int> (static_cast<double> (zone->getKeyTrack()) + keytrackOffset + 0.5));
    pitchBendCycle.setIndex (static_cast<int> ((zone->getPitchBendRange() - pitchBendMinimum) / pitchBendStep + 0.5));
}

void UISectionNameRanges::labelTextChanged (juce::Label* label)
{
    {
        const auto access = getContext().access();
        if (! access || selectedZones.size() != 1 || label == nullptr)
            return;
        applyEdit (*label, *getRepresentativeZone());
    }
    getContext().getEditorComponent().repaint();   // the keyboard shows the new ranges
    refresh();                                     // an end pushed along shows its new value
}

void UISectionNameRanges::applyEdit (juce::Label& label, SamplerEngine::Zone& zone)
{
    if (&label == &nameLabel)
        getContext().renameZone (zone, nameLabel.getText().toStdString());
    else if (&label == &rootNoteCycle)
        zone.setBaseNote (rootNoteCycle.getIndex());
    else if (&label == &keytrackCycle)
        zone.setKeyTrack (static_cast<float> (keytrackCycle.getIndex() - keytrackOffset));
    else if (&label == &pitchBendCycle)
        zone.setPitchBendRange (static_cast<float> (pitchBendCycle.getIndex() * pitchBendStep + pitchBendMinimum));
    else
        applyRangeEdit (label, zone);
}

void UISectionNameRanges::applyRangeEdit (juce::Label& label, SamplerEngine::Zone& zone)
{
    if (&label == &lowVelocityCycle)
    {
        zone.setMinVelocity (lowVelocityCycle.getIndex());
        if (zone.getMaxVelocity() < zone.getMinVelocity())
            zone.setMaxVelocity (zone.getMinVelocity());
    }
    else if (&label == &highVelocityCycle)
    {
        zone.setMaxVelocity (highVelocityCycle.getIndex());
        if (zone.getMaxVelocity() < zone.getMinVelocity())
            zone.setMinVelocity (zone.getMaxVelocity());
    }
    else if (&label == &lowNoteCycle)
    {
        zone.setMinNote (lowNoteCycle.getIndex());
        if (zone.getMaxNote() < zone.getMinNote())
            zone.setMaxNote (zone.getMinNote());
    }
    else if (&label == &highNoteCycle)
    {
        zone.setMaxNote (highNoteCycle.getIndex());
        if (zone.getMaxNote() < zone.getMinNote())
            zone.setMinNote (zone.getMaxNote());
    }
}

} // namespace SamplerGUI
