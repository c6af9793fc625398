/*
 * Turns note and controller events into the voices of one part, renders them into output buses,
 * and edits, copies and stores the part's zones. The voice list stays sorted by note, and by start
 * order within a note: the searches rely on this, and removals compact in place to preserve it. An
 * event selects zones, takes a pool voice for each and inserts it; voices leave when they end,
 * when their zone goes or when all sound is cut. The pedal state decides whether a key's release
 * takes effect at once or waits. Zones of an existing part are added and removed inside the
 * engine's edit scope.
 */
#include "engine/model/Part.h"

#include "engine/core/EngineOwner.h"
#include "engine/core/EngineLock.h"
#include "engine/model/Multi.h"
#include "engine/voice/Voice.h"
#include "engine/voice/VoiceGroup.h"
#include "engine/voice/VoicePool.h"
#include "engine/zone/Zone.h"

#include <algorithm>
#include <bitset>

namespace SamplerEngine
{

Part::Part (std::uint64_t partIndex, Multi* owner) : index (partIndex), multi (owner), random (partIndex)
{
    // A negative velocity marks a key as neither held nor waiting for the pedal. noteOff and
    // setSustain test for it, so 0 would count as a real velocity.
    heldVelocity.fill (-1);
    pendingVelocity.fill (-1);
}

Part::~Part()
{
    // Voices go first, because deleteVoice still reads each voice's zone, which the next line
    // destroys. With a multi they return to its pool, which therefore has to outlive them.
    clearVoices();
    zones.clear();
    otherControllers.clear();
}

// Null for a part that stands alone, such as those made by snapshot() and fromXml().
EngineLock* Part::getEngineLock() const noexcept
{
    return multi != nullptr ? multi->getEngineLock() : nullptr;
}

// A part without a multi makes its own pool on first use and keeps it. Voices are both acquired
// and released through here, so the multi must stay the same while the list holds voices;
// otherwise a voice would go back to a pool it did not come from.
VoicePool& Part::getVoicePool()
{
    if (multi != nullptr)
        return multi->getVoicePool();
    if (localPool == nullptr)
        localPool = std::make_unique<VoicePool>();
    return *localPool;
}

void Part::reserveVoices (std::size_t count)
{
    voices.reserve (count);
}

// Swaps in larger storage that the caller has allocated, so growing the list allocates nothing
// here. With 10 voices in a capacity of 64 and a room of 256, the list ends with capacity 256 and
// the same 10 voices; room then holds the old storage, with stale copies of the pointers, for the
// caller to free.
void Part::takeVoiceRoom (std::vector<Voice*>& room) noexcept
{
    if (room.capacity() <= voices.capacity())
        return;
    room.assign (voices.begin(), voices.end());   // within its capacity
    voices.swap (room);
}

// The velocity is remembered per key because release zones start with it later, not with a
// velocity of the key's release. A note outside the keys can start attack zones but is not
// remembered, so its end starts no release zones.
void Part::noteOn (std::int32_t note, std::int32_t velocity)
{
    if (note >= 0 && note < static_cast<std::int32_t> (keyCount))
        heldVelocity[static_cast<std::size_t> (note)] = velocity;
    startZones (note, velocity, Trigger::Attack);
}

namespace
{
    // The clamp matters because the result is used as a bitset position and as a counter slot. A
    // length of 0 or less becomes 1, which means no sequence.
    std::size_t sequenceLengthOf (const Zone& zone) noexcept
    {
        return static_cast<std::size_t> (std::clamp (zone.getSequenceLength(), 1, Zone::maximumSequenceLength));
    }

    // Lays the counters out by trigger, then note, then sequence length. With 128 keys and 10
    // slots, a release of note 60 with length 4 lands at (1 * 128 + 60) * 10 + 4 = 1884. Attack
    // and release events therefore count separately.
    std::size_t counterIndex (Trigger trigger, std::int32_t note, std::size_t length, std::size_t keys, std::size_t slots) noexcept
    {
        const std::size_t triggerIndex = trigger == Trigger::Release ? 1 : 0;
        return (triggerIndex * keys + static_cast<std::size_t> (note)) * slots + length;
    }

    bool isLoopMode (PlayMode mode) noexcept
    {
        return mode == PlayMode::Loop || mode == PlayMode::LoopUntilRelease;
    }
}

// Positions count from 1 and counters from 0: in a sequence of 3, the zone at position 2 plays
// when the counter is 1, which comes round every third event. This only reads the counter;
// startZones advances it.
bool Part::isSequenceTurn (const Zone& zone, std::int32_t note, Trigger trigger) const noexcept
{
    const auto length = sequenceLengthOf (zone);
    if (length == 1)
        return true;
    const auto position = zone.getSequencePosition();
    if (position < 1 || static_cast<std::size_t> (position) > length)
        return false;   // a place the sequence never reaches
    // A note outside the keys has no counter: it always finds the first turn.
    const bool keyed = note >= 0 && note < static_cast<std::int32_t> (keyCount);
    const std::size_t counter = keyed ? sequenceCounters[counterIndex (trigger, note, length, keyCount, sequenceSlots)] : 0;
    return counter == static_cast<std::size_t> (position - 1);
}

// Starts a voice for each zone that passes the trigger, note, velocity, sequence, random and solo
// tests. All zones see the same random value, so zones with separate random ranges exclude one
// another within an event.
void Part::startZones (std::int32_t note, std::int32_t velocity, Trigger trigger)
{
    const EngineOwner* owner = multi != nullptr ? multi->getOwner() : nullptr;
    const bool solo = owner != nullptr && owner->isSoloActive();
    // One value per event, from the part's own generator (never the C library's).
    const float chance = random.nextUnit();
    std::bitset<sequenceSlots> reached;   // the sequence lengths whose counters this event advances

    // Voices of one note keep their start order: insert after those already there.
    auto insertAt = std::upper_bound (voices.begin(), voices.end(), note,
                                      [] (std::int32_t n, const Voice* v) { return n < v->getNote(); });
    // Kept as an index, since the insertions below can invalidate iterators. The new voices end up
    // side by side from here on.
    const auto first = static_cast<std::size_t> (insertAt - voices.begin());

    for (const auto& zone : zones)
    {
        if (zone->getTrigger() != trigger || ! zone->containsNote (note) || ! zone->containsVelocity (velocity))
            continue;
        const auto length = sequenceLengthOf (*zone);
        // Marked before the turn, random and solo tests, so the sequence moves on even when none
        // of its zones sounds. Otherwise a turn that stayed silent would block the sequence for
        // good.
        reached.set (length);
        if (! isSequenceTurn (*zone, note, trigger) || ! zone->containsRandom (chance))
            continue;
        if (solo && ! owner->isZoneSelected (zone.get()))
            continue;

        auto* voice = getVoicePool().acquire();
        voice->start (&channel, zone.get(), note, velocity);
        if (trigger == Trigger::Release)
        {
            // No key will end it: a one-shot plays out, a loop goes to its release at once.
            voice->markReleaseTriggered();
            if (isLoopMode (zone->getPlayMode()))
                voice->noteOff();
        }
        // Paired with voiceEnded() in deleteVoice; isZoneSounding relies on the zone's count of
        // sounding voices.
        zone->voiceStarted();
        // insert() may move the storage, so the iterator is taken anew. Stepping past the new
        // voice keeps this event's voices in zone order.
        insertAt = voices.insert (insertAt, voice) + 1;
    }

    if (note >= 0 && note < static_cast<std::int32_t> (keyCount))
        for (std::size_t length = 2; length < sequenceSlots; ++length)
            if (reached.test (length))
            {
                // Advanced once per length, after the loop, so all zones of one length are judged
                // by the same count. With length 3 the counter runs 0, 1, 2, 0. Length 1 needs no
                // counter.
                auto& counter = sequenceCounters[counterIndex (trigger, note, length, keyCount, sequenceSlots)];
                counter = static_cast<std::uint8_t> ((counter + 1u) % length);
            }

    chokeOthers (first, static_cast<std::size_t> (insertAt - voices.begin()));
}

// Cuts older voices whose zone is switched off by the choke group of a voice just started; first
// to last - 1 are the new ones. Group 0 cuts nothing. A choked voice stays in the list until a
// render reports its end.
void Part::chokeOthers (std::size_t first, std::size_t last) noexcept
{
    // Voices started by the same event never cut each other (the two sides of
    // a stereo pair in one exclusive group start together).
    for (std::size_t n = first; n < last; ++n)
    {
        const auto group = voices[n]->getZone()->getChokeGroup();
        if (group == 0)
            continue;
        for (std::size_t v = 0; v < voices.size(); ++v)
            if ((v < first || v >= last) && voices[v]->getZone()->getOffBy() == group)
                voices[v]->choke();
    }
}

// Releases the attack voices of the note and then ends the note itself, which may start release
// zones. That order matters: starting zones inserts into the list and would invalidate the
// iterator of the loop.
void Part::noteOff (std::int32_t note)
{
    auto first = std::lower_bound (voices.begin(), voices.end(), note,
                                   [] (const Voice* v, std::int32_t n) { return v->getNote() < n; });
    for (auto it = first; it != voices.end() && (*it)->getNote() == note; ++it)
        if (! (*it)->isReleaseTriggered())
            releaseKey (**it);

    if (note < 0 || note >= static_cast<std::int32_t> (keyCount))
        return;
    const auto key = static_cast<std::size_t> (note);
    const auto velocity = heldVelocity[key];
    // Forgetting the key here means that a second note-off without a new note-on starts no release
    // zones.
    heldVelocity[key] = -1;
    if (velocity < 0)
        return;
    // One value per key: a key struck at 100 and then at 40 under the pedal leaves 40 waiting, and
    // the pedal starts its release zones once.
    if (sustainDown)
        pendingVelocity[key] = velocity;   // the note ends when the pedal goes up
    else
        noteEnded (note, velocity);
}

void Part::noteEnded (std::int32_t note, std::int32_t velocity)
{
    startZones (note, velocity, Trigger::Release);
}

void Part::releaseKey (Voice& voice) const noexcept
{
    if (sustainDown)
        voice.holdForPedal();
    else
        voice.noteOff();
}

namespace
{
    enum ChannelController : std::int32_t
    {
        modWheelController = 1,
        sustainPedal = 64,
        allSoundOffController = 120,
        resetAllControllers = 121,
        allNotesOffController = 123,
        firstChannelMode = 120
    };
}

// The value is stored before the number is acted on. Numbers outside the array go to the map, so
// getController can return them too.
void Part::setController (std::int32_t number, double value)
{
    if (number >= 0 && number < static_cast<std::int32_t> (controllerValues.size()))
    {
        controllerValues[static_cast<std::size_t> (number)] = value;
        controllerReceived[static_cast<std::size_t> (number)] = true;
        if (number == modWheelController)
            channel.modWheel = value;
    }
    else
    {
        otherControllers[number] = value;
    }

    switch (number)
    {
        case sustainPedal:           setSustain (value >= 0.5); break;
        case allSoundOffController:  allSoundOff(); break;
        case resetAllControllers:    resetControllers(); break;
        case allNotesOffController:  allNotesOff(); break;
        default: break;
    }
}

// Raising the pedal first releases the voices already there and then starts the waiting release
// zones, so the new voices do not receive this pedal release. Calling it with the pedal already up
// finds no waiting keys.
void Part::setSustain (bool down)
{
    sustainDown = down;
    if (down)
        return;

    for (auto* voice : voices)
        voice->releaseFromPedal();
    for (std::size_t key = 0; key < keyCount; ++key)
    {
        const auto velocity = pendingVelocity[key];
        if (velocity < 0)
            continue;
        // Cleared before the note ends, so each waiting key is served once.
        pendingVelocity[key] = -1;
        noteEnded (static_cast<std::int32_t> (key), velocity);
    }
}

// Removes the voices at once, without a release phase. Waiting notes are dropped, but held keys
// stay remembered, so letting one go can still start its release zones.
void Part::allSoundOff() noexcept
{
    // Has to be read before the voices are cleared. The next render then reports that voices
    // ended, although none ended in it.
    endedOutsideRender = endedOutsideRender || ! voices.empty();
    clearVoices();
    pendingVelocity.fill (-1);
}

// Goes through releaseKey, so with the pedal down the voices sound on until it rises.
void Part::allNotesOff() noexcept
{
    for (auto* voice : voices)
        releaseKey (*voice);
    // A stop, not the end of each note: the held and waiting notes are
    // forgotten without sounding their release zones.
    heldVelocity.fill (-1);
    pendingVelocity.fill (-1);
}

void Part::resetControllers()
{
    // Reset in place, because voices were started with the address of this object.
    channel = {};
    // Numbers from 120 up are MIDI channel mode messages, so they are left out. Controllers never
    // received stay unreceived rather than becoming 0.
    for (std::size_t number = 0; number < firstChannelMode; ++number)
        if (controllerReceived[number])
            controllerValues[number] = 0.0;
    setSustain (false);
}

// Gives false and leaves value untouched when the controller was never received.
bool Part::getController (std::int32_t number, double& value) const noexcept
{
    if (number >= 0 && number < static_cast<std::int32_t> (controllerValues.size()))
    {
        if (! controllerReceived[static_cast<std::size_t> (number)])
            return false;
        value = controllerValues[static_cast<std::size_t> (number)];
        return true;
    }
    const auto found = otherControllers.find (number);
    if (found == otherControllers.end())
        return false;
    value = found->second;
    return true;
}

double Part::getModWheel() const noexcept
{
    return channel.modWheel;
}

std::map<std::int32_t, double> Part::getControllers() const
{
    std::map<std::int32_t, double> result (otherControllers);
    for (std::size_t number = 0; number < controllerValues.size(); ++number)
        if (controllerReceived[number])
            result[static_cast<std::int32_t> (number)] = controllerValues[number];
    return result;
}

// A negative bus number means bus 0. Null comes back for a bus that is outside the table, inactive
// or not stereo, and render ends a voice that has none.
BusBuffer* Part::outputBusOf (const Voice& voice, BusTable& buses) noexcept
{
    const auto bus = static_cast<std::size_t> (std::max (0, voice.getZone()->getOutputBus()));
    if (bus < buses.size() && buses[bus].active && buses[bus].channels.size() == 2)
        return &buses[bus];
    return nullptr;
}

// Reads and clears the flag in one step, for callers that do not go through render, which does the
// same itself.
bool Part::takeEndedOutsideRender() noexcept
{
    const bool ended = endedOutsideRender;
    endedOutsideRender = false;
    return ended;
}

// keep needs one entry per voice, in list order. With keep true, false, true the first and third
// voices move to places 0 and 1, the second returns to its pool, and the note order holds.
bool Part::dropVoices (const bool* keep) noexcept
{
    bool dropped = false;
    auto kept = voices.begin();
    for (std::size_t v = 0; v < voices.size(); ++v)
    {
        if (keep[v])
        {
            *kept++ = voices[v];
            continue;
        }
        deleteVoice (voices[v]);
        dropped = true;
    }
    voices.erase (kept, voices.end());
    return dropped;
}

// Renders the voices in list order and closes the gaps of the ended ones as it goes. kept never
// passes v, so writing through it cannot overwrite a voice still to be read. True means that a
// voice ended here or, through allSoundOff, since the last report.
bool Part::render (BusTable& buses, double sampleRate, double tempo) noexcept
{
    bool someEnded = endedOutsideRender;
    endedOutsideRender = false;
    if (voices.empty())
        return someEnded;

    VoiceGroup group (getVoicePool(), sampleRate, tempo);
    auto kept = voices.begin();

    const auto count = voices.size();
    for (std::size_t v = 0; v < count; ++v)
    {
        auto* voice = voices[v];
        // What the next voices read first, fetched while this one renders.
        if (v + 2 < count)
            voices[v + 2]->prefetchState();
        if (v + 1 < count)
            voices[v + 1]->prefetchRead();

        auto* bus = outputBusOf (*voice, buses);
        if (bus != nullptr && group.render (*voice, *bus))
        {
            *kept++ = voice;
        }
        else
        {
            deleteVoice (voice);
            someEnded = true;
        }
    }
    group.flush();

    voices.erase (kept, voices.end());
    return someEnded;
}

// Leaves the pointer in the list, so the caller must remove it. The zone is reached through the
// voice and has to be told before the voice goes back to the pool.
void Part::deleteVoice (Voice* voice) noexcept
{
    voice->getZone()->voiceEnded();
    getVoicePool().release (voice);
}

void Part::clearVoices() noexcept
{
    for (auto* voice : voices)
        deleteVoice (voice);
    voices.clear();
}

// Must run before the zone leaves the part, as the voices still point to it. The caller holds the
// edit scope.
void Part::deleteVoicesOf (const Zone* zone) noexcept
{
    auto kept = voices.begin();
    for (auto* voice : voices)
    {
        if (voice->getZone() == zone)
            deleteVoice (voice);
        else
            *kept++ = voice;
    }
    voices.erase (kept, voices.end());
}

// Moving the pointer out leaves an empty entry, which the erase then removes; the other zones keep
// their order. Null when the zone is not in the list.
std::unique_ptr<Zone> Part::takeZone (Zone* zone) noexcept
{
    std::unique_ptr<Zone> taken;
    for (auto& entry : zones)
        if (entry.get() == zone)
            taken = std::move (entry);
    std::erase_if (zones, [] (const std::unique_ptr<Zone>& entry) { return entry == nullptr; });
    return taken;
}

// The edit scope closes before the voices are topped up, so that work is not done while holding
// it.
void Part::addZone (std::unique_ptr<Zone> zone)
{
    if (zone == nullptr)
        return;

    {
        EngineLock::EditScope scope (getEngineLock());
        if (containsZone (zone.get()))
        {
            zone.release();   // already ours: the list keeps its one owner
            return;
        }
        zones.push_back (std::move (zone));
    }
    // A voice for every zone is ready before anyone plays the new one.
    if (multi != nullptr && multi->getOwner() != nullptr)
        multi->topUpVoices();
}

void Part::addZones (std::vector<std::unique_ptr<Zone>> newZones)
{
    {
        EngineLock::EditScope scope (getEngineLock());
        zones.reserve (zones.size() + newZones.size());
        for (auto& zone : newZones)
        {
            if (zone == nullptr)
                continue;
            if (containsZone (zone.get()))
                zone.release();   // already ours: the list keeps its one owner
            else
                zones.push_back (std::move (zone));
        }
    }
    // As for one zone: the voices for the new zones are made here, off the
    // audio thread, so the first chord over a large drop takes no allocation.
    if (multi != nullptr && multi->getOwner() != nullptr)
        multi->topUpVoices();
}

// Hands the zone to the caller, or null if it is not here.
std::unique_ptr<Zone> Part::detachZone (Zone* zone)
{
    EngineLock::EditScope scope (getEngineLock());
    deleteVoicesOf (zone);
    return takeZone (zone);
}

void Part::removeZone (Zone* zone)
{
    // Declared outside the inner block so that it outlives the edit scope.
    std::unique_ptr<Zone> removed;
    {
        EngineLock::EditScope scope (getEngineLock());
        deleteVoicesOf (zone);
        removed = takeZone (zone);
    }
    // The zone, its wave and its records are freed here, outside the lock.
}

// The result follows the order of taken but can be shorter: a zone that is not here, or is named a
// second time, is skipped. Its places therefore need not match those of taken.
std::vector<std::unique_ptr<Zone>> Part::detachZones (const std::vector<Zone*>& taken)
{
    std::vector<std::unique_ptr<Zone>> detached;
    detached.reserve (taken.size());
    EngineLock::EditScope scope (getEngineLock());
    for (auto* zone : taken)
    {
        if (! containsZone (zone))
            continue;
        deleteVoicesOf (zone);
        detached.push_back (takeZone (zone));
    }
    return detached;
}

// Placements apply in turn, and each index counts the zones inserted before it, so they should
// come in ascending order. For A, D, inserting B at 1 and then C at 2 gives A, B, C, D; the
// reverse order gives A, B, D, C. An index past the end appends.
void Part::insertZones (std::vector<Placement> placements)
{
    {
        EngineLock::EditScope scope (getEngineLock());
        zones.reserve (zones.size() + placements.size());
        for (auto& placement : placements)
        {
            if (placement.zone == nullptr)
                continue;
            if (containsZone (placement.zone.get()))
            {
                placement.zone.release();   // already ours: the list keeps its one owner
                continue;
            }
            const auto at = std::min (placement.index, zones.size());
            zones.insert (zones.begin() + static_cast<std::ptrdiff_t> (at), std::move (placement.zone));
        }
    }
    // As for addZones: the voices for the zones are made here, off the audio thread.
    if (multi != nullptr && multi->getOwner() != nullptr)
        multi->topUpVoices();
}

std::ptrdiff_t Part::indexOfZone (const Zone* zone) const noexcept
{
    for (std::size_t i = 0; i < zones.size(); ++i)
        if (zones[i].get() == zone)
            return static_cast<std::ptrdiff_t> (i);
    return -1;
}

bool Part::containsZone (const Zone* zone) const noexcept
{
    return std::any_of (zones.begin(), zones.end(), [zone] (const auto& entry) { return entry.get() == zone; });
}

// The pointer is looked up by address before it is read, so one to a zone that has already been
// destroyed is not followed unless its address is in the list.
bool Part::isZoneSounding (const Zone* zone) const noexcept
{
    return containsZone (zone) && zone->getSoundingVoices() > 0;
}

} // namespace SamplerEngine

//==============================================================================
// Document form.

#include "persistence/TreeElementWriter.h"
#include "persistence/RecordXml.h"

namespace SamplerEngine
{

// Copies the index and the zones only. The copy has no multi, no voices and no controller state.
std::unique_ptr<Part> Part::snapshot() const
{
    auto copy = std::make_unique<Part> (index, nullptr);
    copy->zones.reserve (zones.size());
    for (const auto& zone : zones)
        copy->zones.push_back (zone->snapshot());
    return copy;
}

void Part::writeXml (Persistence::ElementWriter& writer) const
{
    writer.startElement ("part");
    writer.addAttribute ("num", Persistence::unsignedText (index));
    writer.startElement ("samples");
    // Both callbacks look zones up by position, so the list must not change until the writer has
    // finished with them.
    writer.addElements ({ zones.size(),
                          [this] (Persistence::ElementWriter& zoneWriter, std::size_t z) { zones[z]->writeXml (zoneWriter); },
                          [this] (std::size_t z) { return zones[z]->estimatedDocumentBytes(); } });
    writer.endElement();
    writer.endElement();
}

xmlNode* Part::toXml() const
{
    return Persistence::treeOf (*this);
}

std::unique_ptr<Part> Part::fromXml (const xmlNode* element)
{
    return fromXml (element, [] (const xmlNode* sample) { return Zone::fromXml (sample); });
}

// Gives null for an element that is not a part; a missing number reads as 0. Samples for which
// readZone gives null are skipped, so the part may hold fewer zones than the document lists.
std::unique_ptr<Part> Part::fromXml (const xmlNode* element, const ZoneReader& readZone)
{
    using namespace Persistence;
    if (! isElementNamed (element, "part"))
        return nullptr;

    const std::uint64_t partIndex = hasAttribute (element, "num") ? parseUnsigned (attributeValue (element, "num")) : 0;
    auto part = std::make_unique<Part> (partIndex, nullptr);

    forEachChildElement (element, [&] (const xmlNode* samples, std::string_view name)
    {
        if (name != "samples")
            return;
        forEachChildElement (samples, [&] (const xmlNode* sample, std::string_view sampleName)
        {
            if (sampleName != "sample")
                return;
            if (auto zone = readZone (sample))
                part->zones.push_back (std::move (zone));
        });
    });
    return part;
}

} // namespace SamplerEngine
