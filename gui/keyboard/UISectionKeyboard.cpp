#include "gui/keyboard/UISectionKeyboard.h"

#include "gui/framework/EditorContext.h"
#include "gui/zones/UIPageZones.h"

namespace SamplerGUI
{

namespace
{
    constexpr float mouseVelocity = 1.0f;
    constexpr int mouseNoteVelocity = 127;
    constexpr float relayVelocityScale = 128.0f;

    bool validNote (int channelIndex, int note) noexcept
    {
        return channelIndex >= 0 && channelIndex < 16 && note >= 0 && note < 128;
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

void UISectionKeyboard::pressNote (int note)
{
    const int channel = currentChannel();
    setNoteVelocity (channel - 1, note, mouseNoteVelocity);
    heldNote.store (note);
    keyboardState.noteOn (channel, note, mouseVelocity);
}

void UISectionKeyboard::releaseNote()
{
    const int note = heldNote.load();
    if (note < 0)
        return;
    const int channel = currentChannel();
    setNoteVelocity (channel - 1, note, -1);
    heldNote.store (-1);
    keyboardState.noteOff (channel, note, mouseVelocity);
}

void UISectionKeyboard::releaseHeldNote()
{
    releaseNote();
}

void UISectionKeyboard::handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    if (midiNoteNumber == heldNote.load())
        return;   // the note the mouse holds is not played twice
    setNoteVelocity (midiChannel - 1, midiNoteNumber, static_cast<int> (velocity * relayVelocityScale));
    keyboardState.noteOn (midiChannel, midiNoteNumber, velocity);
    repaintRequested.store (true);
}

void UISectionKeyboard::handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    if (midiNoteNumber == heldNote.load())
        return;
    setNoteVelocity (midiChannel - 1, midiNoteNumber, -1);
    keyboardState.noteOff (midiChannel, midiNoteNumber, velocity);
    repaintRequested.store (true);
}

} // namespace SamplerGUI
