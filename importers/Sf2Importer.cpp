#include "importers/Sf2Importer.h"

#include "importers/common/ImportReport.h"
#include "importers/sf2/Sf2Parser.h"
#include "importers/sf2/Sf2VolumeEnvelope.h"

#include "engine/wave/WaveFile.h"
#include "engine/zone/Zone.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace Importers
{

namespace
{
    using G = Sf2Generator;

    /** The part of the attenuation the most used player applies, and so the
        level banks are voiced for: 0.4 of the value in centibels. */
    constexpr double attenuationScale = 0.4;
    /** The filter's cutoff law: fc = 1 + 15999 c Hz. */
    constexpr double filterLowestHz = 1.0;
    constexpr double filterSpanHz = 15999.0;
    /** Cutoffs at or past this are the bank's "no filter". */
    constexpr std::int32_t filterOffCents = 13500;
    constexpr double sqrt2 = 1.4142135623730951;

    /** A decoded sample: PCM as a WaveFile stores it, mono. */
    struct Pcm
    {
        std::vector<std::uint8_t> data;    // little-endian, bits / 8 bytes a frame
        std::int64_t frames = 0;
        std::uint16_t bits = 16;
    };

    /** The generators the import does not map, by name, counted where a zone sets them off their default. */
    constexpr G::Id unmappedGenerators[] = {
        G::modLfoToPitch, G::vibLfoToPitch, G::modEnvToPitch, G::modLfoToFilterFc, G::modEnvToFilterFc,
        G::modLfoToVolume, G::chorusEffectsSend, G::reverbEffectsSend, G::delayModLFO, G::freqModLFO,
        G::delayVibLFO, G::freqVibLFO, G::delayModEnv, G::attackModEnv, G::holdModEnv, G::decayModEnv,
        G::sustainModEnv, G::releaseModEnv, G::keynumToModEnvHold, G::keynumToModEnvDecay, G::keynum,
        G::velocity,
    };

    /** Reads the sample's frames: PCM from the bank's data, or a compressed stream decoded. */
    std::optional<Pcm> readSample (const Sf2Bank& bank, const Sf2SampleHeader& header, ImportReport& report)
    {
        Pcm pcm;
        if (! header.isCompressed())
        {
            pcm.frames = header.pcmFrames();
            pcm.bits = bank.has24BitSamples() ? 24 : 16;
            const auto bytesPerFrame = static_cast<std::size_t> (pcm.bits / 8);
            if (static_cast<std::size_t> (pcm.frames) * bytesPerFrame > SamplerEngine::WaveFile::maximumDataBytes)
            {
                report.warn ("sample \"" + header.name + "\" is larger than a wave can hold; skipped");
                return std::nullopt;
            }
            pcm.data.resize (static_cast<std::size_t> (pcm.frames) * bytesPerFrame);
            if (pcm.bits == 16)
                std::memcpy (pcm.data.data(), bank.getSampleBytes() + 2 * static_cast<std::size_t> (header.start), pcm.data.size());
            else
                for (std::int64_t i = 0; i < pcm.frames; ++i)
                {
                    const auto point = static_cast<std::size_t> (header.start) + static_cast<std::size_t> (i);
                    auto* out = pcm.data.data() + 3 * static_cast<std::size_t> (i);
                    out[0] = bank.getLowBytes()[point];
                    out[1] = bank.getSampleBytes()[2 * point];
                    out[2] = bank.getSampleBytes()[2 * point + 1];
                }
            return pcm;
        }

#if JUCE_USE_OGGVORBIS
        juce::OggVorbisAudioFormat format;
        auto stream = std::make_unique<juce::MemoryInputStream> (bank.getSampleBytes() + header.start,
                                                                 static_cast<std::size_t> (header.end - header.start), false);
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream.release(), true));
        if (reader == nullptr || reader->lengthInSamples <= 0)
        {
            report.warn ("sample \"" + header.name + "\": its compressed data does not decode; skipped");
            return std::nullopt;
        }
        const auto frames = std::min<juce::int64> (reader->lengthInSamples,
                                                   static_cast<juce::int64> (SamplerEngine::WaveFile::maximumDataBytes / 2));
        juce::AudioBuffer<float> buffer (1, static_cast<int> (frames));
        reader->read (&buffer, 0, static_cast<int> (frames), 0, true, false);
        pcm.frames = frames;
        pcm.data.resize (static_cast<std::size_t> (frames) * 2);
        for (int i = 0; i < static_cast<int> (frames); ++i)
        {
            const auto value = static_cast<std::int16_t> (std::lround (std::clamp (buffer.getSample (0, i), -1.0f, 32767.0f / 32768.0f) * 32768.0f));
            const auto bits = static_cast<std::uint16_t> (value);
            pcm.data[2 * static_cast<std::size_t> (i)] = static_cast<std::uint8_t> (bits & 0xFF);
            pcm.data[2 * static_cast<std::size_t> (i) + 1] = static_cast<std::uint8_t> (bits >> 8);
        }
        return pcm;
#else
        report.warn ("sample \"" + header.name + "\" is compressed (Ogg Vorbis) and this build cannot decode it; skipped");
        return std::nullopt;
#endif
    }

    std::vector<std::uint8_t> sliceOf (const Pcm& pcm, const Sf2Zone::Window& window)
    {
        const auto bytesPerFrame = static_cast<std::size_t> (pcm.bits / 8);
        const auto* begin = pcm.data.data() + static_cast<std::size_t> (window.start) * bytesPerFrame;
        return { begin, begin + static_cast<std::size_t> (window.frames()) * bytesPerFrame };
    }

    std::vector<std::uint8_t> interleave (const Pcm& left, const Pcm& right, const Sf2Zone::Window& lw, const Sf2Zone::Window& rw)
    {
        const auto bytesPerFrame = static_cast<std::size_t> (left.bits / 8);
        const auto frames = static_cast<std::size_t> (lw.frames());
        std::vector<std::uint8_t> data (frames * bytesPerFrame * 2);
        for (std::size_t i = 0; i < frames; ++i)
        {
            std::memcpy (data.data() + (2 * i) * bytesPerFrame,
                         left.data.data() + (static_cast<std::size_t> (lw.start) + i) * bytesPerFrame, bytesPerFrame);
            std::memcpy (data.data() + (2 * i + 1) * bytesPerFrame,
                         right.data.data() + (static_cast<std::size_t> (rw.start) + i) * bytesPerFrame, bytesPerFrame);
        }
        return data;
    }

    bool loops (const Sf2Zone& zone) noexcept
    {
        const auto mode = zone.get (G::sampleModes) & 3;
        return mode == 1 || mode == 3;
    }

    /** Everything but the wave: keys, tuning, level, pan, play mode, envelope, filter. */
    void applySettings (SamplerEngine::Zone& target, const Sf2Zone& zone, const Sf2SampleHeader& header, bool loopUsable,
                        ImportReport& report)
    {
        target.setMinNote (zone.keyLow);
        target.setMaxNote (zone.keyHigh);
        target.setMinVelocity (zone.velocityLow);
        target.setMaxVelocity (zone.velocityHigh);

        const auto rootOverride = zone.get (G::overridingRootKey);
        target.setBaseNote (rootOverride >= 0 && rootOverride <= 127 ? rootOverride : header.rootKey());
        target.setDetune (static_cast<float> (zone.get (G::coarseTune) * 100 + zone.get (G::fineTune) + header.pitchCorrection));
        target.setKeyTrack (static_cast<float> (std::clamp (zone.get (G::scaleTuning), 0, 1200)));
        const double pan = std::clamp (zone.get (G::pan), -500, 500) / 500.0;
        target.setPan (static_cast<float> (pan));
        // Banks are voiced for a constant-power pan (a centred mono zone at -3 dB on each
        // side); the engine's pan is a balance (full level on the louder side). The gain
        // takes the louder side's constant-power level, so that side plays as the bank means.
        const double angle = (pan + 1.0) * 0.25 * 3.141592653589793;
        const double louderSide = std::max (std::cos (angle), std::sin (angle));
        target.setGain (static_cast<float> (Sf2Importer::gainForAttenuation (zone.get (G::initialAttenuation)) * louderSide));

        const auto mode = zone.get (G::sampleModes) & 3;
        if (loops (zone) && loopUsable)
        {
            target.setPlayMode (SamplerEngine::PlayMode::Loop);
            if (mode == 3)
                report.countApproximated ("sampleModes 3 (loops on through the release instead of playing out to the end)");
        }
        else
        {
            target.setPlayMode (SamplerEngine::PlayMode::Standard);
            if (loops (zone))
                report.warn ("zone of \"" + header.name + "\" loops, but its loop holds no frame inside the sample; played once");
        }

        const auto envelope = Sf2VolumeEnvelope::of (zone, (zone.keyLow + zone.keyHigh) / 2);
        if (auto* aeg = target.getAEG())
        {
            aeg->setAttack (envelope.attack);
            aeg->setDecay (envelope.decay);
            aeg->setSustain (envelope.sustain);
            aeg->setRelease (envelope.release);
        }
        if (envelope.delayDropped)
            report.countApproximated ("delayVolEnv (dropped: the note starts at once)");
        if (envelope.holdFolded)
            report.countApproximated ("holdVolEnv (folded into the decay, same energy)");
        if (envelope.decayApproximated)
            report.countApproximated ("decayVolEnv (a straight fall of the same energy)");
        if (envelope.releaseApproximated)
            report.countApproximated ("releaseVolEnv (a straight fall of the same energy)");
        if (envelope.keyScaled)
            report.countApproximated ("keynumToVolEnvHold/Decay (taken at the zone's middle key)");
        if (envelope.timeCut)
            report.countApproximated ("volume envelope segment over 10 s (cut to 10 s)");

        const auto cutoffCents = zone.get (G::initialFilterFc);
        if (auto* filter = target.getFilter(); filter != nullptr && cutoffCents < filterOffCents)
        {
            const double hertz = Sf2Importer::hertzForCents (cutoffCents);
            if (hertz >= filterLowestHz + filterSpanHz)
                report.countApproximated ("initialFilterFc above the filter's 16 kHz (filter off)");
            else
            {
                filter->setType (SamplerEngine::FilterType::LowPass);
                filter->setCutoff ((hertz - filterLowestHz) / filterSpanHz);
                // The peak at the cutoff, in centibels above the passband, as the filter's Q
                // (a two-pole low-pass gives Q at its cutoff); the damping 1/Q runs from sqrt2
                // (resonance 0) to 0.1 (resonance 1).
                const double q = std::pow (10.0, std::clamp (zone.get (G::initialFilterQ), 0, 960) / 200.0);
                const double damping = 1.0 / std::clamp (q, 1.0 / sqrt2, 10.0);
                filter->setResonance ((sqrt2 - damping) / (sqrt2 - 0.1));
                if (q > 10.0)
                    report.countApproximated ("initialFilterQ over 20 dB (held at 20 dB)");
            }
        }
        else if (zone.isSet (G::initialFilterQ) && zone.get (G::initialFilterQ) != 0)
            report.countUnmapped ("initialFilterQ without a cutoff (no filter)");

        // An exclusive class is a choke group that cuts itself: a new note of
        // the class ends the part's sounding notes of the class.
        if (const auto exclusive = zone.get (G::exclusiveClass); exclusive != 0)
        {
            target.setChokeGroup (exclusive);
            target.setOffBy (exclusive);
        }

        for (const auto id : unmappedGenerators)
            if (zone.get (id) != G::defaultOf (id))
                report.countUnmapped (G::nameOf (id));
        if (zone.modulators > 0)
            report.countUnmapped ("modulators", zone.modulators);
    }
}

Sf2Importer::~Sf2Importer() = default;

float Sf2Importer::gainForAttenuation (std::int32_t centibels) noexcept
{
    const double decibels = attenuationScale * std::clamp (centibels, 0, 1440) / 10.0;
    return static_cast<float> (std::pow (10.0, -decibels / 20.0));
}

double Sf2Importer::hertzForCents (std::int32_t absoluteCents) noexcept
{
    // Absolute cents count from 8.176 Hz (the pitch of key 0).
    return 8.175798915643707 * std::pow (2.0, static_cast<double> (absoluteCents) / 1200.0);
}

std::unique_ptr<Sf2Importer> Sf2Importer::open (const juce::File& file, ImportReport& report, std::string& error)
{
    std::unique_ptr<Sf2Importer> importer (new Sf2Importer());
    if (! file.existsAsFile())
    {
        error = "no such file";
        return nullptr;
    }

    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    importer->mapped = std::make_unique<juce::MemoryMappedFile> (file, juce::MemoryMappedFile::readOnly);
    if (importer->mapped->getData() != nullptr)
    {
        bytes = static_cast<const std::uint8_t*> (importer->mapped->getData());
        size = importer->mapped->getSize();
    }
    else
    {
        importer->mapped.reset();
        if (file.getSize() > 0 && ! file.loadFileAsData (importer->loaded))
        {
            error = "cannot be read";
            return nullptr;
        }
        bytes = static_cast<const std::uint8_t*> (importer->loaded.getData());
        size = importer->loaded.getSize();
    }

    importer->bank = Sf2Parser::parse (bytes, size, report, error);
    if (importer->bank == nullptr)
        return nullptr;
    return importer;
}

std::vector<std::unique_ptr<SamplerEngine::Zone>> Sf2Importer::importPreset (std::size_t presetIndex, ImportReport& report) const
{
    std::vector<std::unique_ptr<SamplerEngine::Zone>> result;
    const auto zones = bank->resolvePreset (presetIndex, report);
    const auto& headers = bank->getSampleHeaders();

    // Each sample is read (and decoded) once, however many zones play it.
    std::map<std::uint32_t, std::optional<Pcm>> samples;
    const auto sampleOf = [&] (std::uint32_t index) -> const std::optional<Pcm>&
    {
        auto found = samples.find (index);
        if (found == samples.end())
            found = samples.emplace (index, readSample (*bank, headers[index], report)).first;
        return found->second;
    };

    const auto windowOf = [&] (const Sf2Zone& zone, const Pcm& pcm)
    {
        const auto window = zone.windowIn (headers[zone.sampleIndex], pcm.frames);
        if (window.clamped)
            report.countApproximated ("sample offsets outside the sample (brought back inside)");
        if (window.loopCut && loops (zone))
            report.countApproximated ("loop points outside the played part of the sample (cut to it)");
        return window;
    };

    const auto makeZone = [&] (const Sf2Zone& zone, std::vector<std::uint8_t> data, std::uint16_t channels, std::uint16_t bits,
                               const Sf2Zone::Window& window) -> std::unique_ptr<SamplerEngine::Zone>
    {
        const auto& header = headers[zone.sampleIndex];
        const bool looped = loops (zone) && window.loopUsable;
        auto wave = std::make_unique<SamplerEngine::WaveFile> (channels, header.sampleRate, bits,
                                                               static_cast<std::uint32_t> (window.frames()), std::move (data),
                                                               looped ? window.loopStart - window.start : 0,
                                                               looped ? window.loopEnd - window.start : window.frames(), looped);
        const auto stored = wave->getData().size();
        auto made = std::make_unique<SamplerEngine::Zone> (header.name, std::move (wave), 60, 60, 0);
        applySettings (*made, zone, header, window.loopUsable, report);
        report.countZone();
        report.countSample (stored);
        return made;
    };

    std::vector<bool> used (zones.size(), false);
    for (std::size_t i = 0; i < zones.size(); ++i)
    {
        if (used[i])
            continue;
        used[i] = true;
        const auto& zone = zones[i];
        const auto& header = headers[zone.sampleIndex];
        const auto& pcm = sampleOf (zone.sampleIndex);
        if (! pcm)
            continue;
        const auto window = windowOf (zone, *pcm);
        if (window.frames() <= 0)
        {
            report.warn ("zone of \"" + header.name + "\": its offsets leave no frame of the sample to play; skipped");
            continue;
        }

        // Its stereo partner: the linked sample, on the same keys and velocities, linking back.
        std::optional<std::size_t> partner;
        if ((header.isLeft() || header.isRight()) && header.link < headers.size() && headers[header.link].link == zone.sampleIndex)
            for (std::size_t j = i + 1; j < zones.size() && ! partner; ++j)
                if (! used[j] && zones[j].sampleIndex == header.link && zones[j].keyLow == zone.keyLow && zones[j].keyHigh == zone.keyHigh
                    && zones[j].velocityLow == zone.velocityLow && zones[j].velocityHigh == zone.velocityHigh)
                    partner = j;

        // Banks whose links are wrong (pointing nowhere, or not back) still mark their sides:
        // the next zone of the other side on the same keys and velocities is the partner.
        const bool linkHolds = header.link < headers.size() && headers[header.link].link == zone.sampleIndex
                               && (headers[header.link].isLeft() || headers[header.link].isRight());
        if (! partner && ! linkHolds && (header.isLeft() || header.isRight()))
            for (std::size_t j = i + 1; j < zones.size() && ! partner; ++j)
            {
                const auto& other = headers[zones[j].sampleIndex];
                if (! used[j] && (header.isLeft() ? other.isRight() : other.isLeft()) && zones[j].keyLow == zone.keyLow
                    && zones[j].keyHigh == zone.keyHigh && zones[j].velocityLow == zone.velocityLow
                    && zones[j].velocityHigh == zone.velocityHigh)
                {
                    partner = j;
                    report.countApproximated ("stereo pairs found by their keys (the bank's sample links are wrong)");
                }
            }

        if (! partner)
        {
            result.push_back (makeZone (zone, sliceOf (*pcm, window), 1, pcm->bits, window));
            continue;
        }

        used[*partner] = true;
        const auto& other = zones[*partner];
        const auto& otherPcm = sampleOf (other.sampleIndex);
        if (! otherPcm)
        {
            result.push_back (makeZone (zone, sliceOf (*pcm, window), 1, pcm->bits, window));
            continue;
        }
        const auto otherWindow = windowOf (other, *otherPcm);
        if (otherWindow.frames() <= 0)
        {
            result.push_back (makeZone (zone, sliceOf (*pcm, window), 1, pcm->bits, window));
            continue;
        }
        const bool leftFirst = header.isLeft();
        const auto& leftZone = leftFirst ? zone : other;
        const auto& rightZone = leftFirst ? other : zone;
        const auto& leftPcm = leftFirst ? *pcm : *otherPcm;
        const auto& rightPcm = leftFirst ? *otherPcm : *pcm;
        const auto& leftWindow = leftFirst ? window : otherWindow;
        const auto& rightWindow = leftFirst ? otherWindow : window;

        const bool matches = leftWindow.frames() == rightWindow.frames() && leftPcm.bits == rightPcm.bits
                             && headers[leftZone.sampleIndex].sampleRate == headers[rightZone.sampleIndex].sampleRate
                             && loops (leftZone) == loops (rightZone)
                             && leftWindow.loopStart - leftWindow.start == rightWindow.loopStart - rightWindow.start
                             && leftWindow.loopEnd - leftWindow.start == rightWindow.loopEnd - rightWindow.start;
        if (matches)
        {
            auto made = makeZone (leftZone, interleave (leftPcm, rightPcm, leftWindow, rightWindow), 2, leftPcm.bits, leftWindow);
            // The two sides' pans are the stereo image itself: the pair plays centred
            // (or where the two sides' pans lean together).
            made->setPan (static_cast<float> (std::clamp (leftZone.get (G::pan) + rightZone.get (G::pan), -1000, 1000)) / 1000.0f);
            made->setGain (gainForAttenuation (leftZone.get (G::initialAttenuation)));
            result.push_back (std::move (made));
            continue;
        }

        report.countApproximated ("stereo pairs that differ in length or loop (two zones panned hard)");
        auto left = makeZone (leftZone, sliceOf (leftPcm, leftWindow), 1, leftPcm.bits, leftWindow);
        left->setPan (-1.0f);
        left->setGain (gainForAttenuation (leftZone.get (G::initialAttenuation)));
        auto right = makeZone (rightZone, sliceOf (rightPcm, rightWindow), 1, rightPcm.bits, rightWindow);
        right->setPan (1.0f);
        right->setGain (gainForAttenuation (rightZone.get (G::initialAttenuation)));
        result.push_back (std::move (left));
        result.push_back (std::move (right));
    }
    return result;
}

} // namespace Importers
