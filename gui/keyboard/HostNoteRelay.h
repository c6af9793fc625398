#pragma once

namespace SamplerGUI
{

/** Who shows host notes while the editor is open: the editor's play keyboard.
    The processor hands it every host note on the audio thread, while it
    decodes the block's MIDI, and plays a note only when the relay passes it
    on. So both calls are RT: they may write atomics and plain members that
    only these calls touch, and must never lock, allocate or call a component.
    The processor later plays the notes passed on into the relay's keyboard
    state on the message thread (PluginProcessor::playRelayedNotes). */
class HostNoteRelay
{
public:
    /** RT: a host note-on (channel 1-16, note 0-127, velocity as a keyboard
        state gives it). Returns true when the note is to be played. */
    virtual bool relayHostNoteOn (int midiChannel, int midiNoteNumber, float velocity) noexcept = 0;
    /** RT: a host note-off of a note the host holds. Returns true when this
        relay passed the note-on on, so that its note-off is played too. */
    virtual bool relayHostNoteOff (int midiChannel, int midiNoteNumber, float velocity) noexcept = 0;

protected:
    ~HostNoteRelay() = default;
};

} // namespace SamplerGUI
