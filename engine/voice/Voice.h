#pragma once

#include "engine/core/EngineConstants.h"
#include "engine/shaping/EnvelopeState.h"
#include "engine/shaping/FilterState.h"
#include "engine/shaping/LfoState.h"
#include "engine/zone/ModTypes.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace SamplerEngine
{

struct ChannelState;
class ModMatrix;
class Zone;
enum class PlayMode : std::int32_t;
enum class Interpolation : std::int32_t;

/** One sounding instance of a zone. It reads the zone's wave at a pitch fixed
    per block (at the frame, or between frames as the zone's interpolation
    says), scaled by the velocity crossfade's gain, runs its own states of the zone's
    envelopes, LFOs and filter (copies of the zone's settings records plus
    what runs), evaluates the zone's modulation slots every 128
    samples and adds its block into the zone's output bus.

    Voices are pooled (VoicePool): a voice object is reused for many notes, and
    start() reinitialises it in place without allocating once its storage is
    warm. All operations run on the audio thread (or under the engine lock). */
class Voice
{
public:
    /** An idle voice for the pool. */
    Voice();
    /** A voice started at once (start()). */
    Voice (const ChannelState* channel, Zone* zone, std::int32_t note, std::int32_t velocity);
    ~Voice();

    Voice (const Voice&) = delete;
    Voice& operator= (const Voice&) = delete;

    /** RT: (re)starts the voice for a note of a zone: links, gate open,
        modulation 0, position 0 (last frame when reversed), the zone's velocity
        crossfade gain for the velocity, no choke, envelopes started
        from the zone's settings and triggered, LFOs started from theirs
        (drawing rand() for random phases), the filter from its settings with
        clear memory, then the voice's random value from rand(). */
    void start (const ChannelState* channel, Zone* zone, std::int32_t note, std::int32_t velocity) noexcept;

    /** RT: adds the next count samples into left and right. Returns false when
        the voice ended during the block; what it played up to its end is still
        added (silence after it), so a sound shorter than a block is heard.
        Every read stays on the wave's frames: a loop that cannot hold the
        position (empty or inverted, or shorter than the step) folds it back
        into the loop or holds the read at the wave's edge, and a wave without
        frames is never read (loop voices play silence, the others end). */
    bool render (float* left, float* right, std::uint64_t count, double sampleRate, double tempo) noexcept;

    /** The plain per-sample form of render: every sample reads the wave through
        its converter and asks the modulation evaluation, and the filter always
        runs. render gives bit for bit the same result faster; this one is kept
        as the yardstick it is checked against. */
    bool renderReference (float* left, float* right, std::uint64_t count, double sampleRate, double tempo) noexcept;

    /** Frames of the wave per output sample for the zone's settings, the part's
        pitch bend and the current pitch modulation (negative when reversed);
        render fixes it at the start of every block. */
    double computeStep (double sampleRate) const noexcept;

    /** Closes the gate and releases both envelopes, if the gate is open. */
    void noteOff() noexcept;
    /** The key went up while the sustain pedal is down: the gate stays open
        until releaseFromPedal. Does nothing once the gate is closed. */
    void holdForPedal() noexcept { pedalHeld = gate; }
    /** The pedal went up: a voice the pedal held is released (noteOff). */
    void releaseFromPedal() noexcept;

    /** RT: a choke group cut the voice: it fades out linearly over
        chokeFadeSeconds from its next sample and then ends. Choking a voice
        already fading changes nothing. */
    void choke() noexcept;
    bool isChoked() const noexcept { return choked; }
    static constexpr double chokeFadeSeconds = 0.005;

    /** The voice was started by its note's end (a release-trigger zone): no
        later note-off of the key concerns it. start() clears the mark. */
    void markReleaseTriggered() noexcept { releaseTriggered = true; }
    bool isReleaseTriggered() const noexcept { return releaseTriggered; }
    /** The gain factor of the zone's velocity crossfade, fixed at the start. */
    double getCrossfadeGain() const noexcept { return crossfadeGain; }

    /** (left gain, right gain) from pan, pan and amplitude modulation, gain and the AEG. */
    std::pair<double, double> computeGains() const noexcept;

    Zone* getZone() const noexcept { return zone; }
    std::int32_t getNote() const noexcept { return note; }
    std::int32_t getVelocity() const noexcept { return velocity; }
    bool isGateOpen() const noexcept { return gate; }
    double getPosition() const noexcept { return position; }
    std::uint32_t getControlCounter() const noexcept { return controlCounter; }
    double getRandomValue() const noexcept { return randomValue; }
    double getPitchMod() const noexcept { return pitchMod; }
    double getPanMod() const noexcept { return panMod; }
    double getAmpMod() const noexcept { return ampMod; }

    // The voice's running states.
    EnvelopeState& getAEG() noexcept { return aeg; }
    EnvelopeState& getEG2() noexcept { return eg2; }
    const EnvelopeState& getAEG() const noexcept { return aeg; }
    const EnvelopeState& getEG2() const noexcept { return eg2; }
    FilterState& getFilter() noexcept { return filter; }
    const FilterState& getFilter() const noexcept { return filter; }
    /** The voice's state of the zone's LFO at the index, or none. */
    LfoState* getLfo (std::size_t index) noexcept { return index < liveLfos.size() ? liveLfos[index] : nullptr; }
    const LfoState* getLfo (std::size_t index) const noexcept { return index < liveLfos.size() ? liveLfos[index] : nullptr; }
    std::size_t getNumLfos() const noexcept { return numLfos; }

    /** Output samples between two modulation evaluations. */
    static constexpr std::uint32_t controlInterval = 128;

    /** RT, once before every output sample of the voice: counts the sample
        and, on the first sample and every controlInterval samples after it,
        routes the zone's modulation slots (read live) into the voice's pitch,
        pan, amplitude and filter modulation, then steps its envelopes and
        LFOs. True when an evaluation took place. (VoiceModulation.cpp) */
    bool evaluateModulation (double sampleRate, double tempo) noexcept;

    /** The current value of a modulation source of the voice; defaultValue for
        None and for any value outside the sources. */
    double modulationSource (ModSource source, double defaultValue) const noexcept;

    /** RT: asks the processor to fetch the voice's own state, or the wave
        around its position, ahead of its next render (while another voice
        renders). Changes nothing. */
    void prefetchState() const noexcept;
    void prefetchRead() const noexcept;

    /** RT, before a block rendered on another thread: takes the LFO
        settings now, as the block's start would, and leaves them for that
        block (which then copies none). True when some LFO of the voice may
        draw from rand() during the block (a Random shape): such a voice must
        render where the draws keep their order. */
    bool takeLfoSettingsAhead() noexcept;

    /** Gives the voice scratch of its own for blocks of up to this many samples. */
    void reserveScratch (std::size_t samples);
    /** Points the voice at scratch it does not own (a slot of the pool's,
        shared by all its voices: a part renders a few at a time, and a few
        shared blocks stay in cache where a thousand private ones would not). */
    void useScratch (float* left, float* right, std::size_t samples) noexcept;

private:
    friend class VoicePool;
    Voice* nextIdle = nullptr;   // the pool's idle list runs through its voices: giving one back never allocates

    /* render in two steps, for VoiceGroup, which runs the filters of several
       voices side by side: renderDry for each voice (each with scratch of its
       own), then finishGroup over the living ones. The result is render's,
       bit for bit. */
    friend class VoiceGroup;

    /** RT: the next count samples, unfiltered, into the voice's scratch.
        False when the voice ended during the block: the scratch then holds
        what it played before its end and silence after it, and
        playedBeforeEnding says whether that is anything worth mixing. */
    bool renderDry (std::uint64_t count, double sampleRate, double tempo) noexcept;
    /** After renderDry returned false: some samples came before the end. */
    bool playedBeforeEnding() const noexcept { return samplesBeforeEnd > 0; }
    /** RT: filters the blocks of count samples renderDry left in the voices'
        scratch and adds voice v's into lefts[v] and rights[v], in voice order
        (FilterMix: the filtered samples go straight into the buffers). */
    static void finishGroup (Voice* const* voices, float* const* lefts, float* const* rights,
                             std::size_t numVoices, std::uint64_t count, double sampleRate) noexcept;
    /** RT: finishGroup with each voice's block written over lefts[v] and
        rights[v] (buffers of its own, filled whole) instead of added into
        them: what finishGroup would add into silence, in any order. rights[v]
        may be null for a voice whose two sides are one (rightSamples() is
        its left scratch and its filter memory is the same on both sides):
        then only lefts[v] is written. */
    static void writeGroup (Voice* const* voices, float* const* lefts, float* const* rights,
                            std::size_t numVoices, std::uint64_t count, double sampleRate) noexcept;
    /** Whether filtering a block of count samples takes work on every sample:
        a switched-off filter only runs over the last two (as of renderDry). */
    bool filtersEverySample (std::uint64_t count) const noexcept;
    /** RT: adds samples begin … end - 1 of the voice's scratch into left and right. */
    void mixScratchInto (float* left, float* right, std::uint64_t begin, std::uint64_t end) const noexcept;
    /** RT: filters this voice's block (a group of one) and adds it into left and right. */
    void finishBlock (float* left, float* right, std::uint64_t count, double sampleRate) noexcept;
    /** RT: finishBlock written over left and right (right null: see writeGroup). */
    void writeBlock (float* left, float* right, std::uint64_t count, double sampleRate) noexcept;

    struct BlockSetup
    {
        double step;
        float velocityFactor;
        bool reversed;
    };

    /** The voice ended before sample `at` of its count-sample block: the rest of the scratch is silence. */
    void endAt (std::uint64_t at, std::uint64_t count) noexcept;
    /** renderReference's read between frames (linear or cubic), a sample at
        a time; the block render reads through the same per-sample arithmetic
        (renderSamples with the interpolation as its parameter). */
    template <typename Frames>
    bool renderInterpolated (const Frames& frames, const BlockSetup& block, Interpolation kind, std::uint64_t count,
                             double sampleRate, double tempo) noexcept;
    /** After the dry samples of a choked voice: the fade over its played
        samples; false once the fade has reached silence (the voice ends there). */
    bool applyChokeFade (bool alive, std::uint64_t count, double sampleRate) noexcept;
    /** The block render of one frame reader, for one way of reading between frames. */
    template <Interpolation read, typename Frames>
    bool renderSamples (const Frames& frames, const BlockSetup& block, std::uint64_t count,
                        double sampleRate, double tempo) noexcept;
    /** renderSamples for the zone's interpolation. */
    template <typename Frames>
    bool renderSamplesReading (Interpolation read, const Frames& frames, const BlockSetup& block, std::uint64_t count,
                               double sampleRate, double tempo) noexcept;
    enum class RunKind;
    RunKind chooseRun (PlayMode mode, const BlockSetup& block) const noexcept;
    template <Interpolation read, typename Frames>
    std::uint64_t renderRunOf (const Frames& frames, const BlockSetup& block, PlayMode mode,
                               std::uint64_t begin, std::uint64_t end, bool& ended) noexcept;
    template <Interpolation read, typename Frames, RunKind kind>
    std::uint64_t renderRun (const Frames& frames, const BlockSetup& block, PlayMode mode,
                             std::uint64_t begin, std::uint64_t end, bool& ended) noexcept;

    BlockSetup beginBlock (double sampleRate) noexcept;
    double pitchStep (double sampleRate) const noexcept;
    /** pitchStep, with 2^(semitones / 12) kept for the semitones it was last computed for. */
    double keptPitchStep (double sampleRate) noexcept;
    double pitchSemitones() const noexcept;
    /** The step for a pitch ratio: the ratio times the wave's rate over the output's. */
    double stepAt (double ratio, double sampleRate) const noexcept;
    bool ensureScratch (std::uint64_t count) noexcept;
    bool positionPlays (PlayMode mode, bool reversed) noexcept;
    /** The head of every sample: the play mode read afresh, the end tests and
        the modulation evaluation. False when the voice ended before this sample. */
    bool beginSample (const BlockSetup& block, double sampleRate, double tempo, PlayMode& mode) noexcept;
    void updateGains() noexcept;
    /** What the gains are computed from, as read now. */
    struct GainInputs
    {
        double panMod, ampMod, aeg, crossfade;
        float pan, gain;
        PlayMode mode;
        /** The same bits throughout. */
        bool operator== (const GainInputs& other) const noexcept;
    };
    GainInputs gainInputs() const noexcept;
    static std::pair<double, double> gainsFor (const GainInputs& inputs) noexcept;
    /** The two gains the same, bit for bit. */
    bool sameGains() const noexcept;
    /** Ends a block's rightIsLeft: the right scratch gets the left's first count samples. */
    void writeRightUpTo (std::uint64_t count) noexcept;
    /** The scratch the right channel's samples are in (the left's while rightIsLeft). */
    const float* rightSamples() const noexcept { return rightIsLeft ? leftScratch : rightScratch; }

    /** evaluateModulation, inlined where it is called (VoiceEvaluation.inl). */
    bool evaluateInline (double sampleRate, double tempo) noexcept;
    // The modulation evaluation's steps (VoiceModulation.cpp, VoiceEvaluation.inl).
    void routeModulationSlots() noexcept;
    /** Lists the slots of the matrix that route something, as of its change count. */
    void listRoutedSlots (const ModMatrix& matrix, std::uint64_t changes) noexcept;
    /** Evaluates the listed slots and writes the destinations they reach. */
    [[gnu::noinline]] void sumRoutedSlots (const ModMatrix& matrix) noexcept;
    void stepGenerators (double sampleRate, double tempo) noexcept;
    double relativeNote() const noexcept;
    double withinLoop() const noexcept;

    /* The slots of the zone's matrix that route something (enabled, with a
       source and a destination), as of the matrix's change count: the
       evaluation looks at these alone until the count moves. A matrix of
       more slots than the list holds is looked at whole every time. */
    struct RoutedSlots
    {
        static constexpr std::size_t capacity = 8;
        const ModMatrix* matrix = nullptr;
        std::uint64_t changes = 0;
        std::array<std::uint8_t, capacity> index {};
        std::size_t count = 0;
        bool whole = false;
    };
    RoutedSlots routed;

    const ChannelState* channel = nullptr;
    Zone* zone = nullptr;
    EnvelopeState aeg;
    EnvelopeState eg2;
    std::array<LfoState, voiceLfoCount> lfos;   // inside the voice: its state is one block of memory
    std::array<LfoState*, voiceLfoCount> liveLfos {};   // lfos[i] where the zone has LFO i (of the first numLfos), else null
    std::array<const LfoSettings*, voiceLfoCount> zoneLfos {};   // the zone's record each live one copies (a zone keeps its records)
    std::size_t numLfos = 0;
    FilterState filter;
    bool gate = true;
    bool pedalHeld = false;   // key up, gate kept open by the sustain pedal
    std::int32_t note = 0;
    double pitchMod = 0.0;
    double panMod = 0.0;
    double ampMod = 0.0;
    std::int32_t velocity = 0;
    double position = 0.0;
    std::uint32_t controlCounter = 0;   // wraps after 2^32 samples without breaking the cadence
    std::uint64_t samplesBeforeEnd = 0;   // of the block in which the voice ended
    double randomValue = 0.0;
    double crossfadeGain = 1.0;
    float chokeGain = 1.0f;   // the fade's level for the next sample, while choked
    bool choked = false;
    bool releaseTriggered = false;

    double ratio = 1.0;   // keptPitchStep's last ratio, for ratioSemitones (bits)
    std::uint64_t ratioSemitones = 0;
    bool ratioValid = false;

    float gainLeft = 0.0f;    // computeGains narrowed to float, as the samples use them
    float gainRight = 0.0f;
    GainInputs gainsFrom {};   // what gainLeft and gainRight were computed from, when gainsValid
    bool gainsValid = false;

    /* A mono wave under the same left and right gain gives the same samples on
       both sides: while this holds for the block rendered so far, only the
       left scratch is written, and the right one is filled from it before
       anything reads it as such (writeRightUpTo). */
    bool rightIsLeft = false;
    bool lfoSettingsTaken = false;   // takeLfoSettingsAhead ran for the coming block

    // The loop points as the current control period's head read them.
    double periodLoopStart = 0.0;
    double periodLoopEnd = 0.0;
    /** The run the block's last period chose, for its mode and loop. */
    struct RunChoice
    {
        PlayMode mode;
        double loopStart, loopEnd;
        RunKind kind;
        bool valid = false;
    };
    RunChoice runChoice {};

    float* leftScratch = nullptr;
    float* rightScratch = nullptr;
    std::size_t scratchSize = 0;
    std::vector<float> ownScratchLeft;    // only for a voice outside a pool, or a block longer than the pool's
    std::vector<float> ownScratchRight;
};

} // namespace SamplerEngine
