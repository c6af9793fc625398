#pragma once

#include "engine/core/Relaxed.h"
#include "persistence/XmlFwd.h"

#include <memory>

namespace SamplerEngine
{

/** The settings of an attack-decay-sustain-release contour, as a zone owns
    them (AEG, EG2) and the editor edits them: three time knobs and a level.
    The voices run their own EnvelopeState, which copies these at every block
    start. Written on the message thread and read on the audio thread, so each
    is a relaxed atomic. */
class EnvelopeSettings
{
public:
    /** The four settings as plain numbers, as a voice copies them. */
    struct Values
    {
        double attack = 0.0;
        double decay = 0.0;
        double sustain = 1.0;
        double release = 0.0;
    };

    // RT, CT.
    EnvelopeSettings() noexcept = default;
    EnvelopeSettings (const EnvelopeSettings&) noexcept = default;
    EnvelopeSettings& operator= (const EnvelopeSettings&) noexcept = default;

    /** RT, CT: every setting, each read once. */
    Values getValues() const noexcept { return { attack, decay, sustain, release }; }

    // Getters RT, CT; setters CT.
    double getAttack() const noexcept { return attack; }
    double getDecay() const noexcept { return decay; }
    double getSustain() const noexcept { return sustain; }
    double getRelease() const noexcept { return release; }
    void setAttack (double v) noexcept { attack = v; }
    void setDecay (double v) noexcept { decay = v; }
    void setSustain (double v) noexcept { sustain = v; }
    void setRelease (double v) noexcept { release = v; }

    /** CT: writes the `envelope` element, with the attribute its zone gives
        it (the `type`). */
    void writeXml (Persistence::ElementWriter& writer, const Persistence::ExtraAttribute& attribute) const;
    void writeXml (Persistence::ElementWriter& writer) const;
    /** CT: `envelope` element without its `type` attribute (the zone writer adds it). */
    xmlNode* toXml() const;
    /** CT: none when the element is not an `envelope`; throws Persistence::ParseError for a bad number. */
    static std::unique_ptr<EnvelopeSettings> fromXml (const xmlNode* element);

private:
    Relaxed<double> attack { 0.0 };
    Relaxed<double> decay { 0.0 };
    Relaxed<double> sustain { 1.0 };
    Relaxed<double> release { 0.0 };
};

} // namespace SamplerEngine
