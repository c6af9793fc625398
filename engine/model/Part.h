#pragma once

#include "engine/core/BusBuffer.h"
#include "engine/core/EngineConstants.h"
#include "engine/core/NoteRandom.h"
#include "engine/voice/ChannelState.h"
#include "persistence/XmlFwd.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace SamplerEngine
{

class EngineLock;
class Multi;
class Voice;
class VoicePool;
class Zone;
enum class Trigger : std::int32_t;

/** One MIDI channel of the multi: its zones, its sounding voices and the
    channel's last pitch bend and controller values.

    Thread contract (see docs/threading.md):
    - RT: noteOn, noteOff, setPitchBend, setController, render, clearVoices —
      on the audio thread while the block holds the engine (or on any thread for
      a part that is not installed in an engine).
    - CT: addZone, addZones, insertZones, detachZone, detachZones, removeZone take the engine's edit scope
      themselves; getZones, containsZone and isZoneSounding are safe on the
      message thread. */
class Part
{
public:
    /** Round-robin counters at their starts, the random-layer generator seeded from the index. */
    Part (std::uint64_t index, Multi* multi);
    ~Part();

    Part (const Part&) = delete;
    Part& operator= (const Part&) = delete;

    std::uint64_t getIndex() const noexcept { return index; }
    void setIndex (std::uint64_t newIndex) noexcept { index = newIndex; random.reseed (newIndex); }
    Multi* getMulti() const noexcept { return multi; }
    void setMulti (Multi* newMulti) noexcept { multi = newMulti; }

    /** RT: one voice per matching attack zone (restricted to the selection
        while Solo applies) that is on its round-robin turn and whose random
        range holds the note's random value; each new voice of a choke group
        cuts the part's older voices that group cuts. */
    void noteOn (std::int32_t note, std::int32_t velocity);
    /** RT: releases every voice of the note whose gate is open; while the
        sustain pedal is down they are held until it goes up instead. The
        note's end (now, or when the pedal goes up) starts its release zones
        with the note-on's velocity. */
    void noteOff (std::int32_t note);

    void setPitchBend (double value) noexcept { channel.pitchBend = value; }
    double getPitchBend() const noexcept { return channel.pitchBend; }
    /** What the part's voices read of the channel (pitch bend, mod wheel). */
    const ChannelState& getChannelState() const noexcept { return channel; }
    /** RT: stores the value, then acts on the controllers that play: 64 the
        sustain pedal (down from 0.5, i.e. MIDI 64), 120 all sound off, 121 reset
        controllers, 123 all notes off. */
    void setController (std::int32_t number, double value);
    bool isSustainDown() const noexcept { return sustainDown; }
    /** RT: every voice ends at once, without release (controller 120). */
    void allSoundOff() noexcept;
    /** RT: a note-off for every held key, the pedal respected (controller 123). */
    void allNotesOff() noexcept;
    /** RT: pitch bend 0, controllers 0 … 119 that were received read 0, pedal up (controller 121). */
    void resetControllers();
    /** True and the value when the controller was received. */
    bool getController (std::int32_t number, double& value) const noexcept;
    /** Controller 1, or 0.0 when it was never received. */
    double getModWheel() const noexcept;
    /** All received controllers in ascending number. */
    std::map<std::int32_t, double> getControllers() const;

    /** RT: renders every voice into its bus and deletes the ended ones; true when one was deleted. */
    bool render (BusTable& buses, double sampleRate, double tempo) noexcept;
    /** RT: deletes every voice at once (no release). */
    void clearVoices() noexcept;

    // The steps of render for a multi rendered on several threads (ParallelRender).
    /** The voice's output bus when it is an active stereo bus of the table; none otherwise. */
    static BusBuffer* outputBusOf (const Voice& voice, BusTable& buses) noexcept;
    /** RT: whether voices ended outside render since the last render (then forgotten). */
    bool takeEndedOutsideRender() noexcept;
    /** RT: deletes voice v of the map where keep[v] is false, in map order, as render
        does for the voices that ended; true when it deleted one. */
    bool dropVoices (const bool* keep) noexcept;

    const std::vector<std::unique_ptr<Zone>>& getZones() const noexcept { return zones; }
    /** CT: appends the zone unless the list already holds it. */
    void addZone (std::unique_ptr<Zone> zone);
    /** CT: appends the zones, in order, in one structural step (nulls and zones already held are skipped). */
    void addZones (std::vector<std::unique_ptr<Zone>> newZones);
    /** CT: stops the zone's voices and takes it out of the list; ownership returns to the caller (null when absent). */
    std::unique_ptr<Zone> detachZone (Zone* zone);
    /** CT: stops the zone's voices, takes it out and deletes it (after leaving the lock). */
    void removeZone (Zone* zone);
    /** CT: detachZone for each zone, in one structural step; the taken zones
        in the order given (zones the part does not hold are left out). */
    std::vector<std::unique_ptr<Zone>> detachZones (const std::vector<Zone*>& taken);
    /** A zone and the place in the zone list it goes to. */
    struct Placement
    {
        std::size_t index;
        std::unique_ptr<Zone> zone;
    };
    /** CT: inserts each zone at its index, in the order given, in one
        structural step (an index past the end appends; nulls and zones already
        held are skipped). Placements in ascending index give each zone exactly
        its index: the inverse of detachZones for the indices the zones had. */
    void insertZones (std::vector<Placement> placements);
    /** The zone's index in the zone list, or −1. */
    std::ptrdiff_t indexOfZone (const Zone* zone) const noexcept;
    bool containsZone (const Zone* zone) const noexcept;
    /** Some voice of the part plays the zone (safe on the message thread). */
    bool isZoneSounding (const Zone* zone) const noexcept;

    /** The sounding voices in map order: ascending note, then start order. */
    const std::vector<Voice*>& getVoices() const noexcept { return voices; }
    std::size_t getNumVoices() const noexcept { return voices.size(); }
    /** CT: room for this many voices in the voice map, so note-ons do not grow it. */
    void reserveVoices (std::size_t count);
    /** CT: a voice map with room for count voices, made outside the engine lock (empty). */
    static std::vector<Voice*> makeVoiceRoom (std::size_t count) { std::vector<Voice*> room; room.reserve (count); return room; }
    /** CT, under the engine's edit scope: moves the voice map into room when it
        has more of it (no allocation); room then holds the old map's storage,
        for the caller to free outside the lock. */
    void takeVoiceRoom (std::vector<Voice*>& room) noexcept;

    /** CT, under the edit lock: a part nobody else sees (OFF), with the index
        and a snapshot of every zone (Zone::snapshot), in order: what a state
        save writes once the lock is released. No voices, no controllers. */
    std::unique_ptr<Part> snapshot() const;

    /** Writes the `part` element with `num`, every zone in it. */
    void writeXml (Persistence::ElementWriter& writer) const;
    /** `part` element with `num`. */
    xmlNode* toXml() const;
    /** How a reader gets the zone of a `sample` element: Zone::fromXml, or a
        zone the document reader read while it parsed. */
    using ZoneReader = std::function<std::unique_ptr<Zone> (const xmlNode* sample)>;

    /** None for another element name; throws Persistence::ParseError for a bad number. */
    static std::unique_ptr<Part> fromXml (const xmlNode* element);
    static std::unique_ptr<Part> fromXml (const xmlNode* element, const ZoneReader& readZone);

private:
    EngineLock* getEngineLock() const noexcept;
    VoicePool& getVoicePool();
    void deleteVoice (Voice* voice) noexcept;
    void deleteVoicesOf (const Zone* zone) noexcept;
    void setSustain (bool down);
    void releaseKey (Voice& voice) const noexcept;
    /** RT: the voices of the note's zones of this trigger, as noteOn describes. */
    void startZones (std::int32_t note, std::int32_t velocity, Trigger trigger);
    /** RT: the voices of a note end: its release zones sound. */
    void noteEnded (std::int32_t note, std::int32_t velocity);
    /** RT: voices first … last - 1 of the map just started: the older ones their groups cut fade out. */
    void chokeOthers (std::size_t first, std::size_t last) noexcept;
    /** RT: this zone's turn in its key's round robin of its length (the counter before this note). */
    bool isSequenceTurn (const Zone& zone, std::int32_t note, Trigger trigger) const noexcept;
    std::unique_ptr<Zone> takeZone (Zone* zone) noexcept;

    std::uint64_t index;
    Multi* multi;
    ChannelState channel;                              // pitch bend and mod wheel, as voices read them
    bool sustainDown = false;
    bool endedOutsideRender = false;                   // allSoundOff ended voices: the next render reports it
    std::array<double, controllerCount> controllerValues {};
    std::array<bool, controllerCount> controllerReceived {};
    std::map<std::int32_t, double> otherControllers;   // numbers outside 0 … 127 (never from MIDI)
    std::vector<std::unique_ptr<Zone>> zones;
    std::vector<Voice*> voices;                        // borrowed from the voice pool
    std::unique_ptr<VoicePool> localPool;              // for a part outside any multi

    // Playing state, on the audio thread only; a new part (a restored multi) starts afresh.
    static constexpr std::size_t keyCount = 128;
    static constexpr std::size_t sequenceSlots = 101;   // lengths 1 … Zone::maximumSequenceLength
    /** Round-robin counters per trigger (attack, release), key and sequence length: the note-ons
        (note ends) so far that reached zones of that length, modulo the length. */
    std::array<std::uint8_t, 2 * keyCount * sequenceSlots> sequenceCounters {};
    std::array<std::int32_t, keyCount> heldVelocity;      // the key is down: its note-on's velocity, else -1
    std::array<std::int32_t, keyCount> pendingVelocity;   // up under the pedal, its release zones waiting, else -1
    NoteRandom random;                                   // the notes' random values for random layers
};

} // namespace SamplerEngine
