#include "engine/voice/Voice.h"

#include "dsp/PcmDecoder.h"
#include "engine/core/CRandom.h"
#include "engine/core/EngineConstants.h"
#include "engine/voice/BetweenFrames.h"
#include "engine/voice/FilterMix.h"
#include "engine/voice/ChannelState.h"
#include "engine/voice/StretchReader.h"
#include "engine/wave/WaveFile.h"
#include "engine/zone/Zone.h"

// After the headers it expects.
#include "engine/voice/VoiceEvaluation.inl"

#include <algorithm>
#include <bit>
#include <array>
#include <cmath>
#include <type_traits>
#include <limits>

namespace SamplerEngine
{

namespace
{
    /** The place of a sample within its control period (the count's low bits). */
    constexpr std::uint32_t controlMask = Voice::controlInterval - 1;
    static_assert ((Voice::controlInterval & controlMask) == 0, "the control interval must be a power of two");

    /** Frame index for a position: its integer part, kept within 0 … lastFrame.
        Positions below 1 (negative ones and NaN included) read frame 0. */
    inline std::uint32_t frameIndex (double position, double lastFrame) noexcept
    {
        const double above = 0.0 < position ? position : 0.0;
        const double within = above < lastFrame ? above : lastFrame;
        return static_cast<std::uint32_t> (within);
    }

    /* Frame readers. Each gives a frame's two samples as `raw` values that
       become the wave's float samples when multiplied by `unit`. The PCM
       readers leave the power-of-two scaling to that product, which is exact,
       so raw * (unit * velocity factor) is bit for bit the converted sample
       times the velocity factor; the voice folds unit into its factor. */

    /** Reads frames through the wave's own converter. */
    struct ConverterFrames
    {
        static constexpr float unit = 1.0f;
        static constexpr bool mono = false;
        static constexpr bool wide16 = false;

        const WaveFile* wave;
        double lastFrame;

        float left (std::size_t frame) const noexcept  { return wave->getSample (0, static_cast<std::uint32_t> (frame)); }
        float right (std::size_t frame) const noexcept { return wave->getSample (1, static_cast<std::uint32_t> (frame)); }
    };

    /** Reads 8-, 16-, 24- or 32-bit integer PCM straight from the raw bytes. */
    template <int bitsPerSample, int numChannels>
    struct PcmFrames
    {
        static constexpr float unit = DSP::PcmDecoder::unit<bitsPerSample>;
        static constexpr bool mono = numChannels == 1;
        static constexpr bool wide16 = bitsPerSample == 16;   // StretchReader reads it
        static constexpr int channels = numChannels;

        const std::uint8_t* data;
        double lastFrame;

        float left (std::size_t frame) const noexcept
        {
            return static_cast<float> (DSP::PcmDecoder::loadFrameSample<bitsPerSample, numChannels> (data, frame, 0));
        }

        float right (std::size_t frame) const noexcept
        {
            return static_cast<float> (DSP::PcmDecoder::loadFrameSample<bitsPerSample, numChannels> (data, frame, numChannels - 1));
        }
    };

    /** A wave without frames: Loop voices go on without reading anything. */
    struct SilentFrames
    {
        static constexpr float unit = 1.0f;
        static constexpr bool mono = true;
        static constexpr bool wide16 = false;

        double lastFrame = 0.0;

        float left (std::size_t) const noexcept  { return 0.0f; }
        float right (std::size_t) const noexcept { return 0.0f; }
    };

    bool isLooping (PlayMode mode) noexcept
    {
        return mode == PlayMode::Loop || mode == PlayMode::LoopUntilRelease;
    }

    bool isOneShot (PlayMode mode) noexcept
    {
        return mode == PlayMode::Standard || mode == PlayMode::Shot;
    }

    /** The wave's loop as the voice wraps it: [start, end), usable only when
        it holds at least one frame. */
    struct LoopSpan
    {
        double start;
        double end;
        double length;
        bool usable;

        [[gnu::always_inline]] static LoopSpan of (const WaveFile& wave) noexcept
        {
            return between (wave.getLoopStart(), wave.getLoopEnd());
        }

        [[gnu::always_inline]] static LoopSpan between (double start, double end) noexcept
        {
            return { start, end, end - start, end > start };
        }

        /** One wrap by the loop length when the position passed the loop's
            edge. Should that not bring it back into the loop (a step longer
            than the loop, or loop points moved under the voice), it is folded
            into the loop at once, so the position never runs away from it. */
        [[gnu::always_inline]] void wrap (double& position, bool reversed) const noexcept
        {
            if (! usable)
                return;
            if (reversed)
                wrapDown (position);
            else
                wrapUp (position);
        }

        // For a usable loop only.
        [[gnu::always_inline]] void wrapUp (double& position) const noexcept
        {
            if (position >= end)
            {
                position -= length;
                if (position >= end)
                    position = start + std::fmod (position - start, length);
            }
        }

        [[gnu::always_inline]] void wrapDown (double& position) const noexcept
        {
            if (position <= start)
            {
                position += length;
                if (position <= start)
                    position = end - std::fmod (start - position, length);
            }
        }
    };

    double framesOf (const WaveFile* wave) noexcept
    {
        return wave != nullptr ? static_cast<double> (wave->getNumFrames()) : 0.0;
    }
}

namespace
{
    /** The frames around a position, for reads between frames. A frame past
        the end of a loop the voice plays forward is the one the loop wraps
        to; every other neighbour beyond the wave's edge is the edge frame. */
    struct Neighbours
    {
        std::int64_t lastFrame;
        std::int64_t loopStart;
        std::int64_t loopEnd;
        bool wraps;

        std::size_t at (std::int64_t frame) const noexcept
        {
            if (wraps && frame >= loopEnd)
                frame -= loopEnd - loopStart;
            return static_cast<std::size_t> (std::clamp<std::int64_t> (frame, 0, lastFrame));
        }
    };

    // The curves StretchReader evaluates eight at a time (BetweenFrames).
    inline float linearBetween (float p1, float p2, float t) noexcept
    {
        float out;
        BetweenFrames::linear (out, p1, p2, t);
        return out;
    }

    inline float cubicBetween (float p0, float p1, float p2, float p3, float t) noexcept
    {
        float out;
        BetweenFrames::cubic (out, p0, p1, p2, p3, t);
        return out;
    }

    /** The two samples read between the frames f0 … f3 (linear: f1 and f2)
        at the place t: one arithmetic for the block render and the
        per-sample render alike. */
    template <Interpolation read, typename Frames>
    [[gnu::always_inline]] inline std::pair<float, float> readFrames (const Frames& frames, std::size_t f0, std::size_t f1,
                                                                      std::size_t f2, std::size_t f3, float t) noexcept
    {
        static_assert (read != Interpolation::None, "a read at the frame takes the frame readers directly");
        if constexpr (read == Interpolation::Cubic)
            return { cubicBetween (frames.left (f0), frames.left (f1), frames.left (f2), frames.left (f3), t),
                     cubicBetween (frames.right (f0), frames.right (f1), frames.right (f2), frames.right (f3), t) };
        else
            return { linearBetween (frames.left (f1), frames.left (f2), t), linearBetween (frames.right (f1), frames.right (f2), t) };
    }

    [[gnu::always_inline]] inline float placeWithin (double pos, std::int64_t frame) noexcept
    {
        const double within = pos - static_cast<double> (frame);
        return within > 0.0 && within < 1.0 ? static_cast<float> (within) : 0.0f;
    }

    template <Interpolation read, typename Frames>
    inline std::pair<float, float> readBetween (const Frames& frames, const Neighbours& around, double pos,
                                                std::int64_t frame) noexcept
    {
        return readFrames<read> (frames, around.at (frame - 1), around.at (frame), around.at (frame + 1), around.at (frame + 2),
                                 placeWithin (pos, frame));
    }

    /** The neighbours of a run or a sample in this mode. */
    template <typename Frames>
    Neighbours neighboursOf (const Frames& frames, const LoopSpan& loop, bool reversed) noexcept
    {
        return { static_cast<std::int64_t> (frames.lastFrame), static_cast<std::int64_t> (loop.start),
                 static_cast<std::int64_t> (loop.end), loop.usable && ! reversed };
    }
}

//==============================================================================
Voice::Voice() = default;

Voice::Voice (const ChannelState* owner, Zone* played, std::int32_t noteNumber, std::int32_t noteVelocity) : Voice()
{
    start (owner, played, noteNumber, noteVelocity);
}

Voice::~Voice() = default;

void Voice::reserveScratch (std::size_t samples)
{
    if (scratchSize < samples)
    {
        ownScratchLeft.resize (samples);
        ownScratchRight.resize (samples);
        useScratch (ownScratchLeft.data(), ownScratchRight.data(), samples);
    }
}

void Voice::useScratch (float* left, float* right, std::size_t samples) noexcept
{
    leftScratch = left;
    rightScratch = right;
    scratchSize = samples;
}

bool Voice::ensureScratch (std::uint64_t count) noexcept
{
    if (count <= scratchSize)
        return true;

    // Only a block longer than the pool was prepared for gets here.
    try
    {
        reserveScratch (static_cast<std::size_t> (count));
        return true;
    }
    catch (...)
    {
        return false;
    }
}

void Voice::prefetchState() const noexcept
{
    const auto* bytes = reinterpret_cast<const char*> (this);
    // A fixed count of lines: one prefetch each, with no loop around them.
#pragma GCC unroll 64
    for (std::size_t offset = 0; offset < sizeof (Voice); offset += 64)
        __builtin_prefetch (bytes + offset);
}

void Voice::prefetchRead() const noexcept
{
    const auto* wave = zone != nullptr ? zone->getWave() : nullptr;
    if (wave == nullptr || wave->getNumFrames() == 0)
        return;
    const auto& data = wave->getData();
    const auto frameBytes = static_cast<std::size_t> (wave->getBitsPerSample() / 8) * wave->getNumChannels();
    const auto offset = std::min (static_cast<std::size_t> (frameIndex (position, static_cast<double> (wave->getNumFrames() - 1))) * frameBytes,
                                  data.size());
    // A prefetch never faults, wherever it points.
    const auto at = reinterpret_cast<std::uintptr_t> (data.data()) + offset;
    for (std::uintptr_t line = 0; line < 4; ++line)
        __builtin_prefetch (reinterpret_cast<const void*> (at + 64 * line));
}

//==============================================================================
void Voice::start (const ChannelState* owner, Zone* played, std::int32_t noteNumber, std::int32_t noteVelocity) noexcept
{
    channel = owner;
    zone = played;
    routed = {};   // a new zone's matrix may sit where a freed one was
    gainsValid = false;
    ratioValid = false;
    note = noteNumber;
    velocity = noteVelocity;
    gate = true;
    pedalHeld = false;
    pitchMod = 0.0;
    panMod = 0.0;
    ampMod = 0.0;
    controlCounter = 0;
    crossfadeGain = zone->crossfadeGain (velocity);
    chokeGain = 1.0f;
    choked = false;
    releaseTriggered = false;

    const auto* wave = zone->getWave();
    position = zone->isReverse() ? framesOf (wave) - 1.0 : 0.0;

    // A zone without a record runs the settings a new record has.
    for (auto [state, settings] : { std::pair { &aeg, zone->getAEG() }, std::pair { &eg2, zone->getEG2() } })
    {
        if (settings != nullptr)
            state->copySettingsFrom (*settings);
        else
            state->useDefaultSettings();
        state->trigger();
    }

    // A zone may hold more LFOs (a document can give it up to eight), but
    // nothing reads those beyond the third: the voice runs the first three and
    // so never allocates for a zone, however many LFOs it has.
    numLfos = std::min (zone->getNumLfos(), std::size_t { voiceLfoCount });

    // In list order: the random start phases are drawn before the voice's own value.
    liveLfos.fill (nullptr);
    zoneLfos.fill (nullptr);
    for (std::size_t i = 0; i < numLfos; ++i)
        if (const auto* zoneLfo = zone->getLfo (i))
        {
            lfos[i].startFrom (*zoneLfo);
            liveLfos[i] = &lfos[i];
            zoneLfos[i] = zoneLfo;
        }

    if (const auto* settings = zone->getFilter())
        filter.startFrom (*settings);
    else
        filter = FilterState();

    randomValue = nextRandom() / static_cast<double> (randomMaximum) * 2.0 - 1.0;
}

void Voice::noteOff() noexcept
{
    pedalHeld = false;
    if (! gate)
        return;

    gate = false;
    aeg.noteOff();
    eg2.noteOff();
}

void Voice::releaseFromPedal() noexcept
{
    if (! pedalHeld)
        return;

    pedalHeld = false;
    noteOff();
}

void Voice::choke() noexcept
{
    choked = true;
}

bool Voice::applyChokeFade (bool alive, std::uint64_t count, double sampleRate) noexcept
{
    // The fade runs over the dry samples, before the filter: the filter is
    // linear, so this is the fade of what it puts out, and its memory rings
    // down with the faded input.
    const float step = static_cast<float> (1.0 / (chokeFadeSeconds * sampleRate));
    const auto played = alive ? count : samplesBeforeEnd;
    for (std::uint64_t i = 0; i < played; ++i)
    {
        if (! (chokeGain > 0.0f))
        {
            endAt (i, count);
            return false;
        }
        leftScratch[i] *= chokeGain;
        if (! rightIsLeft)
            rightScratch[i] *= chokeGain;
        chokeGain -= step;
    }
    return alive;
}

//==============================================================================
std::pair<double, double> Voice::computeGains() const noexcept
{
    return gainsFor (gainInputs());
}

[[gnu::always_inline]] inline Voice::GainInputs Voice::gainInputs() const noexcept
{
    return { panMod, ampMod, aeg.getValue(), crossfadeGain, zone->getPan(), zone->getGain(), zone->getPlayMode() };
}

std::pair<double, double> Voice::gainsFor (const GainInputs& in) noexcept
{
    const double pan = std::clamp (in.panMod * 2.0 / 100.0 + static_cast<double> (in.pan), -1.0, 1.0);
    const double panLeft = pan < 0.0 ? 1.0 : 1.0 - pan;
    const double panRight = pan <= 0.0 ? 1.0 + pan : 1.0;

    const double gain = in.gain * in.crossfade;   // exactly the zone's gain without a crossfade
    double left = gain * std::clamp (in.ampMod / 100.0 + panLeft, 0.0, 1.0);
    double right = gain * std::clamp (in.ampMod / 100.0 + panRight, 0.0, 1.0);

    if (in.mode != PlayMode::Shot)
    {
        left *= in.aeg;
        right *= in.aeg;
    }
    return { left, right };
}

[[gnu::always_inline]] inline bool Voice::GainInputs::operator== (const GainInputs& other) const noexcept
{
    const auto same = [] (auto a, auto b)
    {
        using Bits = std::conditional_t<sizeof (a) == 8, std::uint64_t, std::uint32_t>;
        return std::bit_cast<Bits> (a) == std::bit_cast<Bits> (b);
    };
    return same (panMod, other.panMod) && same (ampMod, other.ampMod) && same (aeg, other.aeg) && same (crossfade, other.crossfade)
        && same (pan, other.pan) && same (gain, other.gain) && mode == other.mode;
}

namespace
{
    /** A gain narrowed to the samples' float: huge settings (a gain and a
        sustain near the float's limit) saturate instead of becoming infinite,
        which would turn a silent sample into NaN. */
    float narrowedGain (double gain) noexcept
    {
        constexpr double largest = std::numeric_limits<float>::max();
        if (std::isnan (gain))
            return 0.0f;
        return static_cast<float> (std::clamp (gain, -largest, largest));
    }
}

// Inlined into the runs' heads, as one of their few per-period steps. The
// gains change only with what they come from: a held note computes them once.
[[gnu::always_inline]] inline void Voice::updateGains() noexcept
{
    const auto inputs = gainInputs();
    if (gainsValid && inputs == gainsFrom)
        return;
    const auto [left, right] = gainsFor (inputs);
    gainLeft = narrowedGain (left);
    gainRight = narrowedGain (right);
    gainsFrom = inputs;
    gainsValid = true;
}

double Voice::computeStep (double sampleRate) const noexcept
{
    const double step = pitchStep (sampleRate);
    return zone->isReverse() ? -step : step;
}

double Voice::pitchStep (double sampleRate) const noexcept
{
    return stepAt (std::pow (2.0, pitchSemitones() / 12.0), sampleRate);
}

double Voice::pitchSemitones() const noexcept
{
    const double pitchBend = channel != nullptr ? channel->pitchBend : 0.0;
    return (static_cast<double> (note) - static_cast<double> (zone->getBaseNote()))
               * static_cast<double> (zone->getKeyTrack()) / 100.0
           + static_cast<double> (zone->getPitchBendRange()) * pitchBend
           + pitchMod
           + static_cast<double> (zone->getDetune()) / 100.0;
}

double Voice::stepAt (double ratio, double sampleRate) const noexcept
{
    const auto* wave = zone->getWave();
    const double waveRate = wave != nullptr ? static_cast<double> (wave->getSampleRate()) : 0.0;
    return ratio * waveRate / sampleRate;
}

double Voice::keptPitchStep (double sampleRate) noexcept
{
    // A held note asks for the same ratio block after block: 2^(s / 12) is
    // computed again only when the semitones' bits change.
    const double semitones = pitchSemitones();
    const auto bits = std::bit_cast<std::uint64_t> (semitones);
    if (! ratioValid || bits != ratioSemitones)
    {
        ratio = std::pow (2.0, semitones / 12.0);
        ratioSemitones = bits;
        ratioValid = true;
    }
    return stepAt (ratio, sampleRate);
}

Voice::BlockSetup Voice::beginBlock (double sampleRate) noexcept
{
    // Edits of the zone reach sounding voices here; run state stays.
    if (const auto* zoneFilter = zone->getFilter())
        filter.copySettingsFrom (*zoneFilter);
    if (const auto* zoneAeg = zone->getAEG())
        aeg.copySettingsFrom (*zoneAeg);
    if (const auto* zoneEg2 = zone->getEG2())
        eg2.copySettingsFrom (*zoneEg2);
    if (! lfoSettingsTaken)
        for (std::size_t i = 0; i < numLfos; ++i)
            if (liveLfos[i] != nullptr)
                liveLfos[i]->copySettingsFrom (*zoneLfos[i]);
    lfoSettingsTaken = false;
    runChoice.valid = false;   // a new step

    const bool reversed = zone->isReverse();
    const double step = keptPitchStep (sampleRate);
    updateGains();
    return { reversed ? -step : step, static_cast<float> (velocity) / 127.0f, reversed };
}

/** Whether the voice still plays at its position in this mode, after the
    mode's one wrap into the loop. */
[[gnu::always_inline]] inline bool Voice::positionPlays (PlayMode mode, bool reversed) noexcept
{
    if (mode == PlayMode::LoopUntilRelease && ! gate)
        return false;

    if (isOneShot (mode))
        return position >= 0.0 && position < framesOf (zone->getWave());

    if (isLooping (mode))
        if (const auto* wave = zone->getWave())
        {
            // Read once for the period: its run is chosen for and runs on these points.
            const auto loop = LoopSpan::of (*wave);
            periodLoopStart = loop.start;
            periodLoopEnd = loop.end;
            loop.wrap (position, reversed);
        }

    return true;
}

//==============================================================================
/** How a run of samples keeps its position in the wave:
    - OneShot: the end test itself keeps every read inside the wave;
    - LoopForward, LoopReverse: a loop within the wave, a step no longer than
      the loop and a position that one wrap brings into the loop; then every
      read provably lies on frames loop start … loop end or the frames the
      voice plays before it enters the loop, and needs no clamping;
    - Guarded: anything else (unusable loops, runaway positions, unknown
      modes), with every read clamped into the wave. */
enum class Voice::RunKind
{
    OneShot,
    LoopForward,
    LoopReverse,
    Guarded
};

Voice::RunKind Voice::chooseRun (PlayMode mode, const BlockSetup& block) const noexcept
{
    if (isOneShot (mode))
        return RunKind::OneShot;

    const auto* wave = zone->getWave();
    if (! isLooping (mode) || wave == nullptr || wave->getNumFrames() == 0)
        return RunKind::Guarded;

    const auto loop = LoopSpan::between (periodLoopStart, periodLoopEnd);
    const double lastFrame = static_cast<double> (wave->getNumFrames() - 1);
    const double step = block.step;
    // Forward, a loop may end one past the last frame (it wraps before reading
    // there); reversed, a voice reads the loop end itself, which must be a frame.
    const double highestEnd = block.reversed ? lastFrame : lastFrame + 1.0;
    if (! loop.usable || loop.end > highestEnd || ! (std::abs (step) <= loop.length))
        return RunKind::Guarded;

    if (! block.reversed && step > 0.0 && position >= 0.0 && position <= loop.end + loop.length)
        return RunKind::LoopForward;
    if (block.reversed && step < 0.0 && position >= loop.start - loop.length && position <= lastFrame)
        return RunKind::LoopReverse;
    return RunKind::Guarded;
}

namespace
{
    /** How many samples from pos on, each adding step to the position, are
        certain to keep it short of limit (above it when reversed), counted
        with room for the rounding of every addition: each one rounds by at
        most half an ulp of the largest value involved, which the margin e
        covers, and two samples are kept back for the rounding of the count
        itself. Never more than most; 0 when the position is at or past the
        limit, or when step is not a number or leads the wrong way (the
        sample-by-sample path then decides). */
    [[gnu::always_inline]] inline std::uint64_t samplesShortOf (double limit, double pos, double step, bool reversed, std::uint64_t most) noexcept
    {
        const double room = reversed ? pos - limit : limit - pos;
        const double speed = reversed ? -step : step;
        if (! (room > 0.0) || ! (speed >= 0.0))
            return 0;
        const double e = (std::abs (pos) + std::abs (limit) + speed) * 0x1p-52;
        const double q = room / (speed + e);
        if (! (q > 2.0))
            return 0;
        return q - 2.0 >= static_cast<double> (most) ? most : static_cast<std::uint64_t> (q) - 2;
    }

    /** Samples begin … end - 1 of a stretch read between frames, a sample at
        a time: the position needs nothing (it lies on the wave, short of the
        limit); the neighbours are read straight where none of them needs a
        clamp or a wrap (the same frames at() would give: frames 1 …
        highestPlain - 2), clamped or wrapped elsewhere. Returns the position
        after the last sample. */
    template <Interpolation read, typename Frames>
    [[gnu::always_inline]] inline double readBetweenNarrow (const Frames& frames, const Neighbours& around, std::int64_t highestPlain,
                                                            double pos, double step, float factor, float gainLeft, float gainRight,
                                                            float* __restrict outLeft, float* __restrict outRight,
                                                            std::uint64_t begin, std::uint64_t end) noexcept
    {
        for (auto i = begin; i < end; ++i)
        {
            const auto frame = static_cast<std::int64_t> (pos);
            const auto plain = static_cast<std::size_t> (frame);
            const auto [a, b] = frame >= 1 && frame + 2 <= highestPlain
                              ? readFrames<read> (frames, plain - 1, plain, plain + 1, plain + 2, placeWithin (pos, frame))
                              : readBetween<read> (frames, around, pos, frame);
            outLeft[i] = a * factor * gainLeft;
            if (outRight != nullptr)
                outRight[i] = b * factor * gainRight;
            pos += step;
        }
        return pos;
    }

    /** Samples begin … end - 1 read straight from the frames at the integer
        part of the position, with no test: the caller knows every one of
        those positions lies on the wave and needs no wrap. The same
        arithmetic as the tested path, sample for sample. Returns the
        position after the last sample. */
    template <Interpolation read, typename Frames>
    [[gnu::always_inline]] inline double readStretch (const Frames& frames, const Neighbours& around, double pos, double step, float factor,
                        float gainLeft, float gainRight, float* __restrict outLeft, float* __restrict outRight,
                        std::uint64_t begin, std::uint64_t end) noexcept
    {
        if constexpr (read != Interpolation::None)
        {
            const auto highestPlain = around.wraps ? std::min (around.lastFrame, around.loopEnd - 1) : around.lastFrame;

            // 16-bit waves go eight samples at a time through StretchReader
            // while all eight read plainly, and a sample at a time through an
            // eight that does not (or the last few), then wide again.
            if constexpr (Frames::wide16)
                if (frames.lastFrame < StretchReader::maxFrames && StretchReader::wide())
                {
                    for (auto i = begin; i < end;)
                    {
                        i += StretchReader::readBetween16 (read == Interpolation::Cubic, frames.data, Frames::channels, highestPlain,
                                                           pos, step, factor, gainLeft, gainRight, outLeft + i,
                                                           outRight != nullptr ? outRight + i : nullptr, end - i);
                        const auto narrowEnd = std::min<std::uint64_t> (end, i + 8);
                        pos = readBetweenNarrow<read> (frames, around, highestPlain, pos, step, factor, gainLeft, gainRight,
                                                       outLeft, outRight, i, narrowEnd);
                        i = narrowEnd;
                    }
                    return pos;
                }

            return readBetweenNarrow<read> (frames, around, highestPlain, pos, step, factor, gainLeft, gainRight,
                                            outLeft, outRight, begin, end);
        }

        if constexpr (Frames::wide16)
            if (frames.lastFrame < StretchReader::maxFrames)
                begin += StretchReader::read16 (frames.data, Frames::channels, pos, step, factor, gainLeft, gainRight,
                                                outLeft + begin, outRight != nullptr ? outRight + begin : nullptr, end - begin);

        // Every position here lies on the wave, so below 2^32: its 64-bit
        // truncation is the frame, with no narrowing to do.
        if (outRight == nullptr)
        {
#pragma GCC unroll 4
            for (auto i = begin; i < end; ++i)
            {
                const auto frame = static_cast<std::size_t> (static_cast<std::int64_t> (pos));
                outLeft[i] = frames.left (frame) * factor * gainLeft;
                pos += step;
            }
            return pos;
        }

#pragma GCC unroll 2
        for (auto i = begin; i < end; ++i)
        {
            const auto frame = static_cast<std::size_t> (static_cast<std::int64_t> (pos));
            // Both read before either is stored: the stores cannot change the frames.
            const float a = frames.left (frame);
            const float b = frames.right (frame);
            outLeft[i] = a * factor * gainLeft;
            outRight[i] = b * factor * gainRight;
            pos += step;
        }
        return pos;
    }
}

/** Samples begin … end - 1 of one control period, in which no evaluation is
    due, in the play mode the period began with (read once: see
    docs/decisions.md). Returns the index it stopped at (end, or the sample at
    which the voice ended, with ended set).

    The run goes in stretches: as many samples as are certain to need no wrap
    and no end test are read without one (readStretch), then the sample at the
    edge takes the tested path, and so on. Guarded runs test every sample. */
template <Interpolation read, typename Frames, Voice::RunKind kind>
std::uint64_t Voice::renderRun (const Frames& zoneFrames, const BlockSetup& block, PlayMode mode,
                                std::uint64_t begin, std::uint64_t end, bool& ended) noexcept
{
    const Frames frames = zoneFrames;   // a local copy stays in registers
    const auto* wave = zone->getWave();
    const double frameCount = framesOf (wave);
    // The loop as the period's head read it and the run was chosen for.
    const LoopSpan loop = wave != nullptr && isLooping (mode) ? LoopSpan::between (periodLoopStart, periodLoopEnd)
                                                              : LoopSpan { 0.0, 0.0, 0.0, false };
    const double step = block.step;
    const float factor = block.velocityFactor * Frames::unit;
    const float left = gainLeft;
    const float right = gainRight;
    auto* outLeft = leftScratch;
    auto* outRight = rightScratch;
    double pos = position;
    const auto around = neighboursOf (frames, loop, block.reversed);

    // Where a stretch must stop: the wave's edge (one-shot) or the loop's.
    double limit = 0.0;
    if constexpr (kind == RunKind::OneShot)
        limit = block.reversed ? 0.0 : frameCount;
    else if constexpr (kind == RunKind::LoopForward)
        limit = loop.end;
    else if constexpr (kind == RunKind::LoopReverse)
        limit = loop.start;

    auto i = begin;
    while (i < end)
    {
        if constexpr (kind != RunKind::Guarded)
        {
            const bool fromInside = kind != RunKind::OneShot || (pos >= 0.0 && pos < frameCount);
            const auto stretch = fromInside ? samplesShortOf (limit, pos, step, block.reversed, end - i) : 0;
            pos = readStretch<read> (frames, around, pos, step, factor, left, right, outLeft, rightIsLeft ? nullptr : outRight, i, i + stretch);
            i += stretch;
            if (i == end)
                break;
        }

        // The sample at the edge (every sample of a guarded run), tested.
        if constexpr (kind == RunKind::OneShot)
        {
            if (! (pos >= 0.0 && pos < frameCount))
            {
                ended = true;
                break;
            }
        }
        else if constexpr (kind == RunKind::LoopForward)
        {
            loop.wrapUp (pos);
        }
        else if constexpr (kind == RunKind::LoopReverse)
        {
            loop.wrapDown (pos);
        }
        else
        {
            loop.wrap (pos, block.reversed);
        }

        std::uint32_t frame;
        if constexpr (kind == RunKind::Guarded)
            frame = frameIndex (pos, frames.lastFrame);
        else
            frame = static_cast<std::uint32_t> (pos);

        if constexpr (read == Interpolation::None)
        {
            outLeft[i] = frames.left (frame) * factor * left;
            outRight[i] = frames.right (frame) * factor * right;
        }
        else
        {
            const auto [a, b] = readBetween<read> (frames, around, pos, static_cast<std::int64_t> (frame));
            outLeft[i] = a * factor * left;
            outRight[i] = b * factor * right;
        }
        pos += step;
        ++i;
    }

    position = pos;
    controlCounter += static_cast<std::uint32_t> (i - begin);
    return i;
}

template <Interpolation read, typename Frames>
std::uint64_t Voice::renderRunOf (const Frames& frames, const BlockSetup& block, PlayMode mode,
                                  std::uint64_t begin, std::uint64_t end, bool& ended) noexcept
{
    // Within a block (one step), a loop run leaves the position where the
    // same choice holds again: while the mode and the loop stay as they were,
    // the choice stays (a guarded run is chosen afresh every time).
    RunKind kind;
    if (runChoice.valid && runChoice.mode == mode && runChoice.loopStart == periodLoopStart && runChoice.loopEnd == periodLoopEnd)
    {
        kind = runChoice.kind;
    }
    else
    {
        kind = chooseRun (mode, block);
        runChoice = { mode, periodLoopStart, periodLoopEnd, kind, kind != RunKind::Guarded };
    }

    switch (kind)
    {
        case RunKind::OneShot:     return renderRun<read, Frames, RunKind::OneShot> (frames, block, mode, begin, end, ended);
        case RunKind::LoopForward: return renderRun<read, Frames, RunKind::LoopForward> (frames, block, mode, begin, end, ended);
        case RunKind::LoopReverse: return renderRun<read, Frames, RunKind::LoopReverse> (frames, block, mode, begin, end, ended);
        case RunKind::Guarded:
        default:                   return renderRun<read, Frames, RunKind::Guarded> (frames, block, mode, begin, end, ended);
    }
}

[[gnu::always_inline]] inline bool Voice::beginSample (const BlockSetup& block, double sampleRate, double tempo, PlayMode& mode) noexcept
{
    mode = zone->getPlayMode();
    if (! positionPlays (mode, block.reversed))
        return false;

    if (evaluateInline (sampleRate, tempo))
    {
        if (aeg.isFinished() && mode != PlayMode::Shot)
            return false;
        updateGains();
    }
    return true;
}

/* Every sample goes through beginSample, as in renderReference. The
   arithmetic is the same for every frame reader: the PCM readers' raw values
   differ from the converted samples by a power of two (unit), which every
   step of the interpolation carries through exactly, so the block render and
   renderReference agree bit for bit here too. */
template <typename Frames>
bool Voice::renderInterpolated (const Frames& frames, const BlockSetup& block, Interpolation kind, std::uint64_t count,
                                double sampleRate, double tempo) noexcept
{
    rightIsLeft = false;
    const float factor = block.velocityFactor * Frames::unit;
    const auto* wave = zone->getWave();

    for (std::uint64_t i = 0; i < count; ++i)
    {
        PlayMode mode;
        if (! beginSample (block, sampleRate, tempo, mode))
        {
            endAt (i, count);
            return false;
        }

        const LoopSpan loop = wave != nullptr && isLooping (mode) ? LoopSpan::of (*wave) : LoopSpan { 0.0, 0.0, 0.0, false };
        const auto around = neighboursOf (frames, loop, block.reversed);
        const auto frame = static_cast<std::int64_t> (frameIndex (position, frames.lastFrame));
        const auto [a, b] = kind == Interpolation::Cubic ? readBetween<Interpolation::Cubic> (frames, around, position, frame)
                                                         : readBetween<Interpolation::Linear> (frames, around, position, frame);
        leftScratch[i] = a * factor * gainLeft;
        rightScratch[i] = b * factor * gainRight;
        position += block.step;
    }
    return true;
}

template <typename Frames>
bool Voice::renderSamplesReading (Interpolation read, const Frames& frames, const BlockSetup& block, std::uint64_t count,
                                  double sampleRate, double tempo) noexcept
{
    switch (read)
    {
        case Interpolation::Linear: return renderSamples<Interpolation::Linear> (frames, block, count, sampleRate, tempo);
        case Interpolation::Cubic:  return renderSamples<Interpolation::Cubic> (frames, block, count, sampleRate, tempo);
        case Interpolation::None:
        default:                    return renderSamples<Interpolation::None> (frames, block, count, sampleRate, tempo);
    }
}

template <Interpolation read, typename Frames>
bool Voice::renderSamples (const Frames& frames, const BlockSetup& block, std::uint64_t count,
                           double sampleRate, double tempo) noexcept
{
    rightIsLeft = Frames::mono && sameGains();
    std::uint64_t i = 0;
    while (i < count)
    {
        // One sample the long way: the mode read afresh, the evaluation asked.
        PlayMode mode;
        if (! beginSample (block, sampleRate, tempo, mode))
        {
            endAt (i, count);
            return false;
        }
        if (rightIsLeft && ! sameGains())
            writeRightUpTo (i);

        // Then this sample and the rest of its control period in one run.
        // beginSample's test and wrap leave the position where the run's own
        // test and wrap change nothing, so the run reads this sample as
        // beginSample left it; the run counts every sample it renders, this
        // one included, which beginSample counted already.
        const auto untilEvaluation = (controlInterval - (controlCounter & controlMask)) & controlMask;
        const auto runEnd = i + 1 + std::min<std::uint64_t> (count - i - 1, untilEvaluation);
        --controlCounter;
        bool ended = false;
        i = renderRunOf<read> (frames, block, mode, i, runEnd, ended);
        if (ended)
        {
            endAt (i, count);
            return false;
        }
    }
    return true;
}

bool Voice::sameGains() const noexcept
{
    return std::bit_cast<std::uint32_t> (gainLeft) == std::bit_cast<std::uint32_t> (gainRight);
}

void Voice::writeRightUpTo (std::uint64_t count) noexcept
{
    std::copy (leftScratch, leftScratch + count, rightScratch);
    rightIsLeft = false;
}

void Voice::endAt (std::uint64_t at, std::uint64_t count) noexcept
{
    samplesBeforeEnd = at;
    std::fill (leftScratch + at, leftScratch + count, 0.0f);
    std::fill (rightScratch + at, rightScratch + count, 0.0f);
}

bool Voice::render (float* left, float* right, std::uint64_t count, double sampleRate, double tempo) noexcept
{
    const bool alive = renderDry (count, sampleRate, tempo);
    if (alive || playedBeforeEnding())
        finishBlock (left, right, count, sampleRate);   // an ending voice still adds what it played
    return alive;
}

void Voice::finishBlock (float* left, float* right, std::uint64_t count, double sampleRate) noexcept
{
    // Switched off, the filter passes the samples before the last two
    // unchanged (filtersEverySample): they are mixed as they are.
    const auto skipped = filtersEverySample (count) ? 0 : count - 2;
    mixScratchInto (left, right, 0, skipped);

    FilterMix::addOne (filter, leftScratch + skipped, rightSamples() + skipped, left + skipped, right + skipped,
                       static_cast<std::uint32_t> (count - skipped), sampleRate);
}

void Voice::writeBlock (float* left, float* right, std::uint64_t count, double sampleRate) noexcept
{
    const auto skipped = filtersEverySample (count) ? 0 : count - 2;
    std::copy (leftScratch, leftScratch + skipped, left);
    if (right != nullptr)
        std::copy (rightSamples(), rightSamples() + skipped, right);

    FilterMix::writeOne (filter, leftScratch + skipped, rightSamples() + skipped, left + skipped,
                         right != nullptr ? right + skipped : nullptr, static_cast<std::uint32_t> (count - skipped), sampleRate);
}

bool Voice::takeLfoSettingsAhead() noexcept
{
    bool draws = false;
    for (std::size_t i = 0; i < numLfos; ++i)
        if (auto* lfo = liveLfos[i])
        {
            lfo->copySettingsFrom (*zoneLfos[i]);
            draws = draws || lfo->getSettings().waveform == LfoWaveform::Random;
        }
    lfoSettingsTaken = true;
    return draws;
}

bool Voice::renderDry (std::uint64_t count, double sampleRate, double tempo) noexcept
{
    samplesBeforeEnd = 0;
    if (zone == nullptr || ! ensureScratch (count))
        return false;

    const auto block = beginBlock (sampleRate);
    const auto* wave = zone->getWave();
    const auto frames = static_cast<std::uint32_t> (framesOf (wave));
    const auto interpolation = zone->getInterpolation();

    bool alive = false;
    if (frames == 0)
    {
        alive = renderSamplesReading (interpolation, SilentFrames {}, block, count, sampleRate, tempo);
    }
    else
    {
        const double lastFrame = static_cast<double> (frames - 1);
        const auto bits = wave->getBitsPerSample();
        const auto channels = wave->getNumChannels();
        const auto& data = wave->getData();
        const auto bytesNeeded = static_cast<std::size_t> (frames) * static_cast<std::size_t> (bits / 8) * static_cast<std::size_t> (channels);
        const bool rawReadable = wave->getConverter() != nullptr && data.size() >= bytesNeeded;
        const auto* bytes = data.data();

        // A reader per stored format; a wave with a converter is mono or stereo.
        const auto pcm = [&] (auto width) noexcept
        {
            constexpr int widthBits = decltype (width)::value;
            return channels == 2 ? renderSamplesReading (interpolation, PcmFrames<widthBits, 2> { bytes, lastFrame }, block, count, sampleRate, tempo)
                                 : renderSamplesReading (interpolation, PcmFrames<widthBits, 1> { bytes, lastFrame }, block, count, sampleRate, tempo);
        };
        switch (rawReadable ? bits : 0)
        {
            case 8:  alive = pcm (std::integral_constant<int, 8> {}); break;
            case 16: alive = pcm (std::integral_constant<int, 16> {}); break;
            case 24: alive = pcm (std::integral_constant<int, 24> {}); break;
            case 32: alive = pcm (std::integral_constant<int, 32> {}); break;
            default: alive = renderSamplesReading (interpolation, ConverterFrames { wave, lastFrame }, block, count, sampleRate, tempo); break;
        }
    }

    if (choked)
        alive = applyChokeFade (alive, count, sampleRate);
    return alive;
}

/* Switched off, the filter passes every sample unchanged and only its memory
   runs, which the last two samples determine. (The one difference, the sign
   of a zero, is lost in the bus, which never holds -0.) */
bool Voice::filtersEverySample (std::uint64_t count) const noexcept
{
    const auto type = filter.getType();
    return type == FilterType::LowPass || type == FilterType::HighPass || count <= 2;
}

void Voice::finishGroup (Voice* const* voices, float* const* lefts, float* const* rights,
                         std::size_t numVoices, std::uint64_t count, double sampleRate) noexcept
{
    // Only the filters that run over the whole block are worth running side
    // by side; a voice without one is mixed in its turn, after those before it.
    FilterMix mix (static_cast<std::uint32_t> (count), sampleRate);
    for (std::size_t v = 0; v < numVoices; ++v)
    {
        auto* voice = voices[v];
        if (voice->filtersEverySample (count))
        {
            mix.add (voice->filter, voice->leftScratch, voice->rightSamples(), lefts[v], rights[v]);
            continue;
        }
        mix.flush();
        voice->finishBlock (lefts[v], rights[v], count, sampleRate);
    }
    mix.flush();
}

void Voice::writeGroup (Voice* const* voices, float* const* lefts, float* const* rights,
                        std::size_t numVoices, std::uint64_t count, double sampleRate) noexcept
{
    // Every voice fills blocks of its own, so no order binds them: a voice
    // without filter work is written at once, without cutting the run of
    // filters side by side short.
    FilterMix mix (static_cast<std::uint32_t> (count), sampleRate, FilterMix::Outputs::Written);
    for (std::size_t v = 0; v < numVoices; ++v)
    {
        auto* voice = voices[v];
        if (voice->filtersEverySample (count))
            mix.add (voice->filter, voice->leftScratch, voice->rightSamples(), lefts[v], rights[v]);
        else
            voice->writeBlock (lefts[v], rights[v], count, sampleRate);
    }
    mix.flush();
}

void Voice::mixScratchInto (float* left, float* right, std::uint64_t begin, std::uint64_t end) const noexcept
{
    FilterMix::addInto (left + begin, leftScratch + begin, end - begin);
    FilterMix::addInto (right + begin, rightSamples() + begin, end - begin);
}

//==============================================================================
bool Voice::renderReference (float* left, float* right, std::uint64_t count, double sampleRate, double tempo) noexcept
{
    samplesBeforeEnd = 0;
    rightIsLeft = false;
    if (zone == nullptr || ! ensureScratch (count))
        return false;

    const auto block = beginBlock (sampleRate);
    const auto* wave = zone->getWave();
    const double frames = framesOf (wave);

    const auto interpolation = zone->getInterpolation();
    bool alive = true;
    if (interpolation != Interpolation::None)
        alive = frames > 0.0 ? renderInterpolated (ConverterFrames { wave, frames - 1.0 }, block, interpolation, count, sampleRate, tempo)
                             : renderInterpolated (SilentFrames {}, block, interpolation, count, sampleRate, tempo);

    for (std::uint64_t i = 0; i < count && interpolation == Interpolation::None; ++i)
    {
        PlayMode mode;
        if (! beginSample (block, sampleRate, tempo, mode))
        {
            endAt (i, count);
            alive = false;
            break;
        }

        float a = 0.0f;
        float b = 0.0f;
        if (frames > 0.0)
        {
            const auto frame = frameIndex (position, frames - 1.0);
            a = wave->getSample (0, frame);
            b = wave->getSample (1, frame);
        }
        leftScratch[i] = a * block.velocityFactor * gainLeft;
        rightScratch[i] = b * block.velocityFactor * gainRight;
        position += block.step;
    }

    if (choked)
        alive = applyChokeFade (alive, count, sampleRate);

    if (alive || playedBeforeEnding())
    {
        // Every sample through the filter, as a group of one.
        FilterMix::addOne (filter, leftScratch, rightScratch, left, right, static_cast<std::uint32_t> (count), sampleRate);
    }
    return alive;
}

} // namespace SamplerEngine
