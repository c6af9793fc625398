#pragma once

#include "engine/core/EngineLock.h"
#include "engine/instrument/Instrument.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace SamplerEngine
{
class Multi;
class Part;
class Zone;
}

namespace SamplerGUI
{

class EditHistory;
class HostNoteRelay;
class UISectionSamplerKeyboardListener;

/** The editor's one door to the processor and the engine. Pages and sections
    see this interface only; the editor implements it over the processor.

    Everything here runs on the message thread. Zone pointers the editor keeps
    (the selection, the sections' copies, rows bound to slots) stay valid only
    while the structure they came from is installed. The host may restore a
    state on another thread, so every paint, mouse action or edit that reads
    or writes zones holds an Access for its duration and does nothing when the
    access is not current: the multi or a part was replaced since the editor
    last caught up, and the editor's timer drops every zone reference before
    anything uses them again. */
class EditorContext
{
public:
    /** The engine's non-audio edit lock (re-entrant) for a scope, and whether
        the zones the editor knows are still installed. */
    class Access
    {
    public:
        Access (SamplerEngine::Instrument& instrument, std::uint64_t seenGeneration)
            : scope (&instrument.getEngineLock()),
              current (instrument.getStructureGeneration() == seenGeneration)
        {
        }

        Access (const Access&) = delete;
        Access& operator= (const Access&) = delete;

        /** False: the editor's zone references are stale; touch none of them. */
        explicit operator bool() const noexcept { return current; }

    private:
        SamplerEngine::EngineLock::ReadScope scope;
        bool current;
    };

    virtual ~EditorContext() = default;

    virtual Access access() = 0;

    // The editor's current part (0-15) and its choice.
    virtual std::size_t getCurrentPart() const = 0;
    virtual void selectPart (std::size_t part) = 0;

    /** The installed multi (under an Access). */
    virtual SamplerEngine::Multi& getMulti() = 0;
    /** The current part's part object (under an Access). */
    SamplerEngine::Part* getCurrentPartObject();
    /** The component that receives key presses (the editor window). */
    virtual juce::Component& getEditorComponent() = 0;

    // Structural operations. Each drops the editor's references to the zones
    // it frees before they are freed, and keeps the editor current. Adding,
    // moving and deleting zones are steps of the undo history.
    /** Appends the zones to a part's zone list in one step. */
    virtual void addZones (std::size_t part, std::vector<std::unique_ptr<SamplerEngine::Zone>> zones) = 0;
    /** Takes each zone out of whichever part holds it (its voices end) and appends it to the target part. */
    virtual void moveZonesToPart (const std::vector<SamplerEngine::Zone*>& zones, std::size_t target) = 0;
    /** Takes the zones out of whichever parts hold them (their voices end);
        the edit history keeps them, so an undo puts them back. The caller has
        dropped its references first. */
    virtual void deleteZones (const std::vector<SamplerEngine::Zone*>& zones) = 0;
    /** Installs a program as part `index`; the part that was there is deleted. */
    virtual void installPart (std::size_t index, std::unique_ptr<SamplerEngine::Part> part) = 0;
    /** Installs a multi; the old one is deleted. */
    virtual void installMulti (std::unique_ptr<SamplerEngine::Multi> multi) = 0;
    /** Renames a zone under the edit lock (a state save may be reading the name). */
    virtual void renameZone (SamplerEngine::Zone& zone, std::string name) = 0;
    /** The undo history: addZones, moveZonesToPart and deleteZones are steps
        of it; every zone edit goes through its editZones. Installing a part or
        a multi clears it. */
    virtual EditHistory& getHistory() = 0;

    /** Who spreads selection changes (the processor). */
    virtual UISectionSamplerKeyboardListener& getKeyboardListener() = 0;

    // Notes: the sampler keyboard relays host notes; the ones it lets through
    // are played into relayState on the message thread, and so are its mouse notes.
    virtual void attachKeyboardRelay (HostNoteRelay& relay, juce::MidiKeyboardState& relayState) = 0;
    virtual void detachKeyboardRelay() = 0;

    // Solo and the selection, as the engine's note-ons see them.
    virtual void publishSolo (bool on) = 0;
    virtual void publishSelection (const std::set<SamplerEngine::Zone*>& zones) = 0;

    /** Some voice plays the zone (reads the zone's own counter, not the voice map). */
    virtual bool isZoneSounding (const SamplerEngine::Zone& zone) const = 0;
    /** True once after a block in which voices started or ended. */
    virtual bool consumeRepaintRequest() = 0;
    /** The processor's output buses that have a name, in bus order (index, name). */
    virtual std::vector<std::pair<int, juce::String>> getOutputBuses() const = 0;

    /** A short line for the user in the window's message strip, which fades by
        itself (a file that failed, files a drop refused, what an import left
        out); it replaces the line shown. Empty text changes nothing. */
    virtual void showMessage (juce::String text) = 0;
};

} // namespace SamplerGUI
