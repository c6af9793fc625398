#pragma once

#include "engine/shaping/EnvelopeSettings.h"
#include "engine/shaping/FilterSettings.h"
#include "engine/shaping/LfoSettings.h"
#include "engine/zone/ModMatrix.h"
#include "engine/core/Relaxed.h"
#include "engine/wave/WaveFile.h"
#include "persistence/XmlFwd.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace SamplerEngine
{

enum class PlayMode : std::int32_t
{
    Standard = 1,
    Loop = 2,
    Shot = 3,
    LoopUntilRelease = 4
};

/** What starts a zone's voice: the key going down, or the note ending (the
    key up and, while the sustain pedal is down, the pedal up after it). */
enum class Trigger : std::int32_t
{
    Attack = 0,
    Release = 1
};

/** The shape of a velocity crossfade: the gain against the place x (0 … 1)
    within the fade, sqrt (x) for equal power, x itself for linear. */
enum class CrossfadeCurve : std::int32_t
{
    EqualPower = 0,
    Linear = 1
};

/** How a voice reads its wave between two frames. */
enum class Interpolation : std::int32_t
{
    None = 0,     // the frame at the position's integer part
    Linear = 1,   // the two frames around the position
    Cubic = 2     // a Catmull-Rom curve through the four frames around it
};

/** One sample mapped over a key and velocity range, with its playback and
    sound-shaping settings. A zone holds no playing state: it is the record its
    voices read.

    Threads: every scalar setting is written on the message thread and read by
    the zone's voices on the audio thread, so each is a relaxed atomic. The
    owned records are built before the zone is installed in a part and are
    never replaced afterwards (they are edited in place). The name is only read
    and written off the audio thread. */
class Zone
{
public:
    /** OFF: an empty zone: the starting point of the document reader. */
    Zone();
    /** OFF: a new-wave zone, as made from a dropped file: basenote and minnote = key,
        maxnote = highestKey, velocities 0–127, default envelopes, three LFOs,
        default filter, five modulation slots. */
    Zone (std::string name, std::unique_ptr<WaveFile> wave, std::int32_t key, std::int32_t highestKey, std::int32_t layer);
    /** CT, once no voice plays it (after its removal, outside the lock). */
    ~Zone();

    Zone (const Zone&) = delete;
    Zone& operator= (const Zone&) = delete;

    // CT, under the edit lock: the name is a plain string.
    const std::string& getName() const noexcept { return name; }
    void setName (std::string newName) { name = std::move (newName); }

    // Settings. Getters RT, CT; setters CT.
    std::int32_t getOutputBus() const noexcept { return outputbus; }
    void setOutputBus (std::int32_t v) noexcept { outputbus = v; }
    PlayMode getPlayMode() const noexcept { return playmode; }
    void setPlayMode (PlayMode v) noexcept { playmode = v; }
    float getDetune() const noexcept { return detune; }
    void setDetune (float cents) noexcept { detune = cents; }
    float getPan() const noexcept { return pan; }
    void setPan (float v) noexcept { pan = v; }
    float getGain() const noexcept { return gain; }
    void setGain (float v) noexcept { gain = v; }
    /** The largest gain a document gives a zone (+24 dB; either sign). */
    static constexpr float maximumGain = 16.0f;
    float getKeyTrack() const noexcept { return keytrack; }
    void setKeyTrack (float percent) noexcept { keytrack = percent; }
    float getPitchBendRange() const noexcept { return pitchbendrange; }
    void setPitchBendRange (float semitones) noexcept { pitchbendrange = semitones; }
    bool isReverse() const noexcept { return reverse; }
    void setReverse (bool v) noexcept { reverse = v; }
    std::int32_t getBaseNote() const noexcept { return basenote; }
    void setBaseNote (std::int32_t v) noexcept { basenote = v; }
    std::int32_t getMinNote() const noexcept { return minnote; }
    void setMinNote (std::int32_t v) noexcept { minnote = v; }
    std::int32_t getMaxNote() const noexcept { return maxnote; }
    void setMaxNote (std::int32_t v) noexcept { maxnote = v; }
    std::int32_t getMinVelocity() const noexcept { return minvelocity; }
    void setMinVelocity (std::int32_t v) noexcept { minvelocity = v; }
    std::int32_t getMaxVelocity() const noexcept { return maxvelocity; }
    void setMaxVelocity (std::int32_t v) noexcept { maxvelocity = v; }
    std::int32_t getLayer() const noexcept { return layer; }
    void setLayer (std::int32_t v) noexcept { layer = v; }

    // Playing settings. Getters RT, CT; setters CT.
    /** Round robin: the zone sounds on note-on `position` of every `length`
        note-ons of its key that reach zones of that length (1: always). */
    std::int32_t getSequenceLength() const noexcept { return sequencelength; }
    void setSequenceLength (std::int32_t v) noexcept { sequencelength = v; }
    std::int32_t getSequencePosition() const noexcept { return sequenceposition; }
    void setSequencePosition (std::int32_t v) noexcept { sequenceposition = v; }
    /** The longest sequence a zone takes part in; longer ones read as this. */
    static constexpr std::int32_t maximumSequenceLength = 100;
    /** Random layers: the zone sounds when the note's random value r lies in [low, high). */
    float getRandomLow() const noexcept { return randomlow; }
    void setRandomLow (float v) noexcept { randomlow = v; }
    float getRandomHigh() const noexcept { return randomhigh; }
    void setRandomHigh (float v) noexcept { randomhigh = v; }
    bool containsRandom (float value) const noexcept { return randomlow.load() <= value && value < randomhigh.load(); }
    /** Choke groups: a new voice of a zone in group g ends the part's voices of
        zones cut by g (0: neither). */
    std::int32_t getChokeGroup() const noexcept { return chokegroup; }
    void setChokeGroup (std::int32_t v) noexcept { chokegroup = v; }
    std::int32_t getOffBy() const noexcept { return offby; }
    void setOffBy (std::int32_t v) noexcept { offby = v; }
    Trigger getTrigger() const noexcept { return trigger; }
    void setTrigger (Trigger v) noexcept { trigger = v; }
    /** Velocity crossfade: the gain rises over fade-in low … high and falls over fade-out low … high. */
    std::int32_t getFadeInLow() const noexcept { return xfinlow; }
    void setFadeInLow (std::int32_t v) noexcept { xfinlow = v; }
    std::int32_t getFadeInHigh() const noexcept { return xfinhigh; }
    void setFadeInHigh (std::int32_t v) noexcept { xfinhigh = v; }
    std::int32_t getFadeOutLow() const noexcept { return xfoutlow; }
    void setFadeOutLow (std::int32_t v) noexcept { xfoutlow = v; }
    std::int32_t getFadeOutHigh() const noexcept { return xfouthigh; }
    void setFadeOutHigh (std::int32_t v) noexcept { xfouthigh = v; }
    CrossfadeCurve getCrossfadeCurve() const noexcept { return xfcurve; }
    void setCrossfadeCurve (CrossfadeCurve v) noexcept { xfcurve = v; }
    /** RT, CT: the crossfade's gain factor for a velocity; exactly 1 outside both fades. */
    double crossfadeGain (std::int32_t velocity) const noexcept;
    Interpolation getInterpolation() const noexcept { return interpolation; }
    void setInterpolation (Interpolation v) noexcept { interpolation = v; }

    // RT, CT: the owned records, never replaced once the zone is installed.
    EnvelopeSettings* getAEG() const noexcept { return aeg.get(); }
    EnvelopeSettings* getEG2() const noexcept { return eg2.get(); }
    FilterSettings* getFilter() const noexcept { return filter.get(); }
    ModMatrix* getModMatrix() const noexcept { return modmatrix.get(); }
    WaveFile* getWave() const noexcept { return wave.get(); }
    /** The LFO at the index, or none outside the list. */
    LfoSettings* getLfo (std::size_t index) const noexcept;
    std::size_t getNumLfos() const noexcept { return lfos.size(); }

    /** CT: swaps minnote and maxnote when maxnote < minnote. */
    void normalizeNoteRange() noexcept;
    // RT, CT.
    bool containsNote (std::int32_t note) const noexcept;
    bool containsVelocity (std::int32_t velocity) const noexcept;

    /** RT, CT. */
    static const char* playModeName (std::int32_t mode) noexcept;
    /** RT, CT: exact, case-sensitive; any other text gives 1 (Standard). */
    static std::int32_t playModeFromName (const std::string& text) noexcept;
    /** CT: {1, 2, 3, 4}, built once, returned as a copy. */
    static std::set<std::int32_t> getPlayModes();
    /** RT, CT: the names the document uses. */
    static const char* triggerName (Trigger trigger) noexcept;
    static const char* crossfadeCurveName (CrossfadeCurve curve) noexcept;
    static const char* interpolationName (Interpolation interpolation) noexcept;

    /** RT, CT: number of voices playing this zone right now: lets the editor ask
        isZoneSounding without touching the audio thread's voice map. */
    int getSoundingVoices() const noexcept { return soundingVoices.load (std::memory_order_relaxed); }
    // RT: a voice of the zone starts or ends.
    void voiceStarted() noexcept { soundingVoices.fetch_add (1, std::memory_order_relaxed); }
    void voiceEnded() noexcept { soundingVoices.fetch_sub (1, std::memory_order_relaxed); }

    /** CT, under the edit lock: a zone nobody else sees (OFF) with a copy of
        every setting and record of this one as they are now, the name
        included, and a copy of the wave that shares its samples: what a state
        save writes once the lock is released. Plays nothing and counts no voices. */
    std::unique_ptr<Zone> snapshot() const;

    /** CT, under the edit lock (or on a snapshot): writes the `sample` element. */
    void writeXml (Persistence::ElementWriter& writer) const;
    /** About how many bytes the element takes in a document: its wave's text
        exactly, the settings estimated (an editor's zone takes about 3.5 kB). */
    std::size_t estimatedDocumentBytes() const noexcept;
    static constexpr std::size_t settingsDocumentBytes = 4096;
    /** CT, under the edit lock: the `sample` element. */
    xmlNode* toXml() const;
    /** CT: none for another element name or a dropped zone; throws Persistence::ParseError for a bad number. */
    static std::unique_ptr<Zone> fromXml (const xmlNode* element);

    // OFF: used by the document reader while it builds a zone nobody else sees yet.
    void setAEG (std::unique_ptr<EnvelopeSettings> e) noexcept { aeg = std::move (e); }
    void setEG2 (std::unique_ptr<EnvelopeSettings> e) noexcept { eg2 = std::move (e); }
    void setFilter (std::unique_ptr<FilterSettings> f) noexcept { filter = std::move (f); }
    void setModMatrix (std::unique_ptr<ModMatrix> m) noexcept { modmatrix = std::move (m); }
    void setWave (std::unique_ptr<WaveFile> w) noexcept { wave = std::move (w); }
    std::vector<std::unique_ptr<LfoSettings>>& getLfoList() noexcept { return lfos; }

private:
    std::string name;
    Relaxed<std::int32_t> outputbus { 0 };
    std::unique_ptr<EnvelopeSettings> aeg;
    std::unique_ptr<EnvelopeSettings> eg2;
    std::vector<std::unique_ptr<LfoSettings>> lfos;
    std::unique_ptr<WaveFile> wave;
    Relaxed<PlayMode> playmode { PlayMode::Standard };
    std::unique_ptr<FilterSettings> filter;
    std::unique_ptr<ModMatrix> modmatrix;
    Relaxed<float> detune { 0.0f };
    Relaxed<float> pan { 0.0f };
    Relaxed<float> gain { 1.0f };
    Relaxed<float> keytrack { 100.0f };
    Relaxed<float> pitchbendrange { 2.0f };
    Relaxed<bool> reverse { false };
    Relaxed<std::int32_t> basenote { -1 };
    Relaxed<std::int32_t> minnote { -1 };
    Relaxed<std::int32_t> maxnote { -1 };
    Relaxed<std::int32_t> minvelocity { -1 };
    Relaxed<std::int32_t> maxvelocity { -1 };
    Relaxed<std::int32_t> layer { 0 };
    Relaxed<std::int32_t> sequencelength { 1 };
    Relaxed<std::int32_t> sequenceposition { 1 };
    Relaxed<float> randomlow { 0.0f };
    Relaxed<float> randomhigh { 1.0f };
    Relaxed<std::int32_t> chokegroup { 0 };
    Relaxed<std::int32_t> offby { 0 };
    Relaxed<Trigger> trigger { Trigger::Attack };
    Relaxed<std::int32_t> xfinlow { 0 };
    Relaxed<std::int32_t> xfinhigh { 0 };
    Relaxed<std::int32_t> xfoutlow { 127 };
    Relaxed<std::int32_t> xfouthigh { 127 };
    Relaxed<CrossfadeCurve> xfcurve { CrossfadeCurve::EqualPower };
    Relaxed<Interpolation> interpolation { Interpolation::None };

    std::atomic<int> soundingVoices { 0 };
};

} // namespace SamplerEngine
