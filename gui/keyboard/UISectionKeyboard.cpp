#include "gui/keyboard/UISectionKeyboard.h"

#include "gui/framework/EditorColours.h"
#include "gui/framework/EditorContext.h"
#include "gui/zones/UIPageZones.h"

#include <algorithm>

namespace SamplerGUI
{

namespace
{
    constexpr int maxVelocity = 127;
    constexpr float relayVelocityScale = 128.0f;
    constexpr float labelHeightRatio = 0.85f;

    bool validNote (int channelIndex, int note) noexcept
    {
        return channelIndex >= 0 && channelIndex < SamplerEngine::partCount && note >= 0 && note < SamplerEngine::noteCount;
    }
}

UISectionKeyboard::UISectionKeyboard (UIPageZones& page) : UISection (page, {}), zonesPage (page)
{
    for (auto& channel : noteVelocities)
        for (auto& entry : channel)
            entry.store (-1, std::memory_order_relaxed);
}

UISectionKeyboard::~UISectionKeyboard() = default;

int UISectionKeyboard::getNoteVelocity (int channelIndex, int note) const noexcept
{
    return validNote (channelIndex, note) ? noteVelocities[(std::size_t) channelIndex][(std::size_t) note].load (std::memory_order_relaxed) : -1;
}

void UISectionKeyboard::setNoteVelocity (int channelIndex, int note, int velocity) noexcept
{
    if (validNote (channelIndex, note))
        noteVelocities[(std::size_t) channelIndex][(std::size_t) note].store (velocity, std::memory_order_relaxed);
}

int UISectionKeyboard::currentChannel() const
{
    return static_cast<int> (getContext().getCurrentPart()) + 1;
}

void UISectionKeyboard::setKeyWidth (int width)
{
    if (width != keyWidth)
    {
        keyWidth = width;
        repaint();
    }
}

KeyGeometry::KeyLayout UISectionKeyboard::keyLayout() const noexcept
{
    return { getHeight(), lowestNote, keyUnit, keyWidth };
}

juce::Rectangle<int> UISectionKeyboard::keyRect (int note) const
{
    const auto box = KeyGeometry::keyRect (keyLayout(), note);
    return { box.x, box.y, box.width, box.height };
}

juce::Colour UISectionKeyboard::keyColour (int note) const
{
    return KeyGeometry::isBlackKey (note) ? EditorColours::blackKey : EditorColours::whiteKey;
}

int UISectionKeyboard::noteAt (int x, int y) const
{
    return KeyGeometry::noteAt (keyLayout(), x, y);
}

juce::String UISectionKeyboard::noteName (int note)
{
    return KeyGeometry::noteName (note);
}

void UISectionKeyboard::resized()
{
    UISection::resized();
    maxLowestNote = KeyGeometry::maxLowestNote (keyLayout());
    if (keyWidth < 0)
        keyWidth = getWidth();
}

void UISectionKeyboard::paint (juce::Graphics& g)
{
    paintKeys (g);
}

void UISectionKeyboard::paintKeys (juce::Graphics& g) const
{
    g.fillAll (EditorColours::darkArea);
    g.setColour (EditorColours::outline);
    g.drawRect (juce::Rectangle<int> (0, 0, keyWidth, getHeight()), 1);
    for (const bool black : { false, true })
        for (int note = lowestNote; note < KeyGeometry::numNotes; ++note)
            if (KeyGeometry::isBlackKey (note) == black)
                drawKey (g, note);
}

void UISectionKeyboard::drawKey (juce::Graphics& g, int note) const
{
    const auto rect = keyRect (note);
    if (rect.getBottom() < 0)
        return;

    const bool on = getNoteVelocity (currentChannel() - 1, note) >= 0;
    g.setColour (on ? EditorColours::active : keyColour (note));
    g.fillRect (rect);
    g.setColour (EditorColours::outline);
    g.drawRect (rect, 1);

    if (note % 12 == 0)
    {
        g.setFont (labelHeightRatio * static_cast<float> (rect.getHeight()));
        g.drawText (KeyGeometry::octaveLabel (note), rect, juce::Justification::right, true);
    }
}

void UISectionKeyboard::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    lowestNote = KeyGeometry::scrolledLowestNote (lowestNote, wheel.deltaY, maxLowestNote);
    repaint();
}

void UISectionKeyboard::mouseDown (const juce::MouseEvent& event)
{
    pressKeyAt (event.getMouseDownPosition().roundToInt());
}

void UISectionKeyboard::mouseDrag (const juce::MouseEvent& event)
{
    followKeyTo (event.getPosition());
}

void UISectionKeyboard::mouseUp (const juce::MouseEvent&)
{
    releaseKey();
}

void UISectionKeyboard::pressKeyAt (juce::Point<int> position)
{
    const int note = noteAt (position.x, position.y);
    if (note < 0 || getNoteVelocity (currentChannel() - 1, note) >= 0)
        return;   // no key, or the key is already on
    pressNote (note, velocityAt (note, position.y));
    repaint();
}

void UISectionKeyboard::followKeyTo (juce::Point<int> position)
{
    const int note = noteAt (position.x, position.y);
    if (heldNote.load() < 0 || note == heldNote.load())
        return;
    releaseNote();
    if (note >= 0)
        pressNote (note, velocityAt (note, position.y));
    repaint();
}

void UISectionKeyboard::releaseKey()
{
    if (heldNote.load() < 0)
        return;
    releaseNote();
    repaint();
}

int UISectionKeyboard::velocityAt (int note, int y) const
{
    const auto key = keyRect (note);
    const int rows = std::max (key.getHeight() - 1, 1);
    const int row = std::clamp (y - key.getY(), 0, rows);
    return 1 + (maxVelocity - 1) * row / rows;
}

void UISectionKeyboard::pressNote (int note, int velocity)
{
    const int channel = currentChannel();
    setNoteVelocity (channel - 1, note, velocity);
    heldChannel = channel;
    heldNote.store (note);
    keyboardState.noteOn (channel, note, static_cast<float> (velocity) / static_cast<float> (maxVelocity));
}

void UISectionKeyboard::releaseNote()
{
    const int note = heldNote.load();
    if (note < 0)
        return;
    setNoteVelocity (heldChannel - 1, note, -1);
    heldNote.store (-1);
    keyboardState.noteOff (heldChannel, note, 0.0f);
}

void UISectionKeyboard::releaseHeldNote()
{
    releaseNote();
}

bool UISectionKeyboard::relayHostNoteOn (int midiChannel, int midiNoteNumber, float velocity) noexcept
{
    if (! validNote (midiChannel - 1, midiNoteNumber) || midiNoteNumber == heldNote.load())
        return false;   // the note the mouse holds is not played twice
    relayedNotes[(std::size_t) midiChannel - 1].set ((std::size_t) midiNoteNumber);
    setNoteVelocity (midiChannel - 1, midiNoteNumber, static_cast<int> (velocity * relayVelocityScale));
    repaintRequested.store (true);
    return true;
}

bool UISectionKeyboard::relayHostNoteOff (int midiChannel, int midiNoteNumber, float) noexcept
{
    // Only the note-offs of notes this keyboard passed on: one skipped because
    // the mouse held the same note on some channel would otherwise leave that
    // channel's voices sounding once the mouse has moved on.
    if (! validNote (midiChannel - 1, midiNoteNumber) || ! relayedNotes[(std::size_t) midiChannel - 1].test ((std::size_t) midiNoteNumber))
        return false;
    relayedNotes[(std::size_t) midiChannel - 1].reset ((std::size_t) midiNoteNumber);
    setNoteVelocity (midiChannel - 1, midiNoteNumber, -1);
    repaintRequested.store (true);
    return true;
}

} // namespace SamplerGUI
