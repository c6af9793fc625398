#pragma once

namespace SamplerEngine
{

class EngineLock;
class Zone;

/** The engine's upward link: what a multi needs from whoever owns it (the
    plug-in's Instrument), without knowing the plug-in. */
class EngineOwner
{
public:
    /** The lock that serialises structural changes of this owner's engine with rendering. */
    virtual EngineLock& getEngineLock() noexcept = 0;

    /** RT, called while the block holds the engine: true when note-ons are
        restricted to the selected zones (an editor exists and its Solo is on). */
    virtual bool isSoloActive() const noexcept = 0;

    /** RT, same conditions: the zone is in the editor's current selection. */
    virtual bool isZoneSelected (const Zone* zone) const noexcept = 0;

protected:
    ~EngineOwner() = default;
};

} // namespace SamplerEngine
