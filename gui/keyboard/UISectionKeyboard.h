#pragma once

#include "engine/core/EngineConstants.h"
#include "gui/framework/UISection.h"
#include "gui/keyboard/HostNoteRelay.h"
#include "gui/keyboard/KeyGeometry.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <bitset>

namespace SamplerGUI
{

class UIPageZones;

/** A piano keyboard standing on its side (low notes at the bottom) that plays
    the current part's channel with the mouse into its keyboard state, and
    relays host notes: it lights their keys and lets them play, except on the
    key the mouse holds. The processor plays the notes it let through into the
    same keyboard state later, on the message thread.

    Threads: painting and the mouse run on the message thread; relayHostNoteOn
    and relayHostNoteOff run on the audio thread. They only write atomics and
    a bit per relayed note (which only they touch) and raise a flag the
    editor's timer turns into a repaint: no lock, no component call, no wait. */
class UISectionKeyboard : public UISection,
                          public HostNoteRelay
{
public:
    explicit UISectionKeyboard (UIPageZones& page);
    ~UISectionKeyboard() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    /** The key's rectangle in this section. */
    juce::Rectangle<int> keyRect (int note) const;
    /** White or black; sounding keys are drawn in another colour (see paint). */
    juce::Colour keyColour (int note) const;
    /** The note whose key holds the point (black keys win), or −1; −1 right of the keys. */
    int noteAt (int x, int y) const;
    /** "C" … "B", without octave. */
    static juce::String noteName (int note);

    int getLowestNote() const noexcept { return lowestNote; }
    int getMaxLowestNote() const noexcept { return maxLowestNote; }

    // HostNoteRelay: host notes, on the audio thread.
    bool relayHostNoteOn (int midiChannel, int midiNoteNumber, float velocity) noexcept override;
    bool relayHostNoteOff (int midiChannel, int midiNoteNumber, float velocity) noexcept override;

    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }
    void setKeyWidth (int width);
    int getKeyWidth() const noexcept { return keyWidth; }

    /** Ends the note held with the mouse, if any (the editor is closing:
        called while the processor still listens to this keyboard's state). */
    void releaseHeldNote();
    /** The velocity (1-127) of a press at height y on the note's key: the
        lower on the key, the louder; its bottom row plays 127, its top row 1. */
    int velocityAt (int note, int y) const;

    /** −1 when the key is off on that channel (0-15), else the velocity it was switched on with. */
    int getNoteVelocity (int channelIndex, int note) const noexcept;
    int getHeldNote() const noexcept { return heldNote.load(); }

    /** Message thread: true once after a relayed note changed the keys. */
    bool consumeRepaintRequest() noexcept { return repaintRequested.exchange (false); }

protected:
    /** The MIDI channel (1-16) of the editor's current part. */
    int currentChannel() const;
    KeyGeometry::KeyLayout keyLayout() const noexcept;
    void paintKeys (juce::Graphics& g) const;
    void drawKey (juce::Graphics& g, int note) const;
    /** The mouse playing, shared with the zone map's own handlers. */
    void pressKeyAt (juce::Point<int> position);
    void followKeyTo (juce::Point<int> position);
    void releaseKey();
    void pressNote (int note, int velocity);
    void releaseNote();
    void setNoteVelocity (int channelIndex, int note, int velocity) noexcept;

    juce::MidiKeyboardState keyboardState;
    UIPageZones& zonesPage;
    int keyUnit = 28;
    int lowestNote = 36;
    int maxLowestNote = 128;
    int keyWidth = -1;

private:
    std::array<std::array<std::atomic<int>, SamplerEngine::noteCount>, SamplerEngine::partCount> noteVelocities;
    std::atomic<int> heldNote { -1 };
    int heldChannel = 1;   // the channel the held note went to: its note-off goes there too
    std::atomic<bool> repaintRequested { false };
    // Host notes this keyboard passed on, so that exactly their note-offs
    // follow, whatever the mouse holds by then. Touched only by the relay
    // calls, on the audio thread.
    std::array<std::bitset<SamplerEngine::noteCount>, SamplerEngine::partCount> relayedNotes {};
};

} // namespace SamplerGUI
