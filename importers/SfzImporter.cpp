#include "importers/SfzImporter.h"

#include "importers/SampleFileReader.h"

#include "engine/wave/WaveFile.h"
#include "engine/zone/Zone.h"
#include "engine/core/EngineConstants.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>

namespace Importers
{

namespace
{
    /** Reads includes from disk: regular files only, within the parser's size limit. */
    class DiskSource final : public SfzParser::FileSource
    {
    public:
        std::optional<std::string> read (const std::string& path, std::size_t maximumBytes) override
        {
            std::string whyNot;
            if (! SampleFileReader::isRegularFileWithin (path, maximumBytes, whyNot))
                return std::nullopt;
            std::ifstream in (path, std::ios::binary);
            if (! in)
                return std::nullopt;
            std::ostringstream text;
            text << in.rdbuf();
            return text.str();
        }
    };

    /** The opcodes a region's zone takes. Everything else is counted as not mapped. */
    const std::set<std::string>& mappedOpcodes()
    {
        static const std::set<std::string> names {
            "sample", "lokey", "hikey", "key", "lovel", "hivel", "pitch_keycenter", "pitch_keytrack", "transpose", "tune",
            "volume", "amplitude", "pan", "loop_mode", "loopmode", "loop_start", "loopstart", "loop_end", "loopend",
            "offset", "end", "ampeg_attack", "ampeg_decay", "ampeg_sustain", "ampeg_release", "ampeg_hold", "ampeg_delay",
            "fil_type", "cutoff", "resonance", "bend_up", "bend_down", "output",
            "seq_length", "seq_position", "lorand", "hirand", "group", "off_by", "trigger",
            "xfin_lovel", "xfin_hivel", "xfout_lovel", "xfout_hivel", "xf_velcurve",
        };
        return names;
    }

    /** The number a value starts with and nothing after it; none otherwise. */
    std::optional<double> numberOf (const std::string& text)
    {
        if (text.empty() || text.size() > 64)
            return std::nullopt;
        char* end = nullptr;
        const double value = std::strtod (text.c_str(), &end);
        if (end != text.c_str() + text.size() || ! std::isfinite (value))
            return std::nullopt;
        return value;
    }

    /** Reads the region's opcodes as numbers, counting the ones whose value does not read. */
    class RegionValues
    {
    public:
        RegionValues (const SfzParser::Region& r, ImportReport& rep) : region (r), report (rep) {}

        std::optional<double> number (const std::string& name) const
        {
            const auto* text = region.find (name);
            if (text == nullptr)
                return std::nullopt;
            if (auto value = numberOf (*text))
                return value;
            report.countUnmapped (name + " (value not understood)");
            return std::nullopt;
        }

        std::optional<double> numberOr (const std::string& name, const std::string& alias) const
        {
            return region.find (name) != nullptr ? number (name) : number (alias);
        }

        std::optional<int> key (const std::string& name) const
        {
            const auto* text = region.find (name);
            if (text == nullptr)
                return std::nullopt;
            if (auto value = SfzParser::parseKey (*text))
                return value;
            report.countUnmapped (name + " (value not understood)");
            return std::nullopt;
        }

        const std::string* text (const std::string& name) const { return region.find (name); }

    private:
        const SfzParser::Region& region;
        ImportReport& report;
    };

    /** The envelope knob whose segment time (10 × knob²) is the seconds given, up to 10 s. */
    double knobForSeconds (double seconds, const char* name, ImportReport& report)
    {
        constexpr double longest = 10.0;
        if (seconds > longest)
        {
            report.countApproximated (std::string (name) + " (longer than 10 s, shortened to 10 s)");
            seconds = longest;
        }
        return std::sqrt (std::max (0.0, seconds) / longest);
    }

    /** The resonance knob whose two-pole filter peaks this many dB over its pass band.
        The filter's damping is m = (√2 − 0.1)(1 − r) + 0.1 = 1/Q, and a two-pole
        low-pass peaks at G = Q / √(1 − 1/(4Q²)), so Q² = (G² + √(G⁴ − G²)) / 2;
        0 dB is the flat (Butterworth) filter, r = 0, and the most the filter
        gives, Q = 10, is a peak of about 20 dB. */
    double resonanceKnobFor (double decibels, ImportReport& report)
    {
        if (! (decibels > 0.0))
            return 0.0;
        const double g = std::pow (10.0, std::max (0.0, decibels) / 20.0);
        const double q = std::sqrt ((g * g + std::sqrt (std::max (0.0, g * g * g * g - g * g))) / 2.0);
        const double m = 1.0 / std::max (q, 1.0 / std::sqrt (2.0));
        const double knob = 1.0 - (m - 0.1) / (std::sqrt (2.0) - 0.1);
        if (knob > 1.0)
            report.countApproximated ("resonance (above 20 dB, held at 20 dB)");
        return std::clamp (knob, 0.0, 1.0);
    }

    std::optional<SamplerEngine::PlayMode> playModeFor (const std::string& mode)
    {
        using SamplerEngine::PlayMode;
        if (mode == "no_loop")          return PlayMode::Standard;
        if (mode == "one_shot")         return PlayMode::Shot;
        if (mode == "loop_continuous")  return PlayMode::Loop;
        if (mode == "loop_sustain")     return PlayMode::LoopUntilRelease;
        return std::nullopt;
    }

    /** The frames first … last of the wave, its loop moved with them. */
    std::unique_ptr<SamplerEngine::WaveFile> trimmed (const SamplerEngine::WaveFile& source, std::uint32_t first, std::uint32_t last,
                                                      std::int64_t loopStart, std::int64_t loopEnd, bool looped)
    {
        const auto bytesPerFrame = static_cast<std::size_t> (source.getNumChannels()) * static_cast<std::size_t> (source.getBitsPerSample() / 8);
        const auto& data = source.getData();
        const auto begin = data.begin() + static_cast<std::ptrdiff_t> (first * bytesPerFrame);
        const auto end = data.begin() + static_cast<std::ptrdiff_t> ((static_cast<std::size_t> (last) + 1) * bytesPerFrame);
        const auto frames = last - first + 1;
        return std::make_unique<SamplerEngine::WaveFile> (static_cast<std::uint16_t> (source.getNumChannels()),
                                                          static_cast<std::uint32_t> (source.getSampleRate()),
                                                          static_cast<std::uint16_t> (source.getBitsPerSample()), frames,
                                                          std::vector<std::uint8_t> (begin, end),
                                                          loopStart - first, loopEnd - first, looped);
    }

    /** Reads every sample file once, whatever number of regions play it. */
    class SampleCache
    {
    public:
        const SamplerEngine::WaveFile* get (const std::string& path, std::string& whyNot)
        {
            auto found = entries.find (path);
            if (found == entries.end())
            {
                Entry entry;
                entry.wave = SampleFileReader::read (juce::File (juce::String (path)), entry.whyNot);
                found = entries.emplace (path, std::move (entry)).first;
            }
            whyNot = found->second.whyNot;
            return found->second.wave.get();
        }

        std::size_t size() const noexcept { return entries.size(); }

    private:
        struct Entry
        {
            std::unique_ptr<SamplerEngine::WaveFile> wave;
            std::string whyNot;
        };
        std::map<std::string, Entry> entries;
    };

    /** Counts the region's opcodes that are not taken. */
    void countUnmappedOpcodes (const SfzParser::Region& region, ImportReport& report)
    {
        for (const auto& [name, value] : region.opcodes)
            if (mappedOpcodes().count (name) == 0)
                report.countUnmapped (name);
    }

    /** A whole number within low … high, from a value that reads as a number. */
    std::int32_t wholeWithin (double value, std::int32_t low, std::int32_t high)
    {
        return static_cast<std::int32_t> (std::clamp (std::floor (value), static_cast<double> (low), static_cast<double> (high)));
    }

    /** Round robins, random alternatives, exclusive groups, release triggers and velocity crossfades. */
    void setPlaying (SamplerEngine::Zone& zone, const RegionValues& values, ImportReport& report)
    {
        using SamplerEngine::Zone;
        if (const auto length = values.number ("seq_length"))
            zone.setSequenceLength (wholeWithin (*length, 1, Zone::maximumSequenceLength));
        if (const auto position = values.number ("seq_position"))
            zone.setSequencePosition (wholeWithin (*position, 1, Zone::maximumSequenceLength));
        if (const auto low = values.number ("lorand"))
            zone.setRandomLow (static_cast<float> (std::clamp (*low, 0.0, 1.0)));
        if (const auto high = values.number ("hirand"))
            zone.setRandomHigh (static_cast<float> (std::clamp (*high, 0.0, 1.0)));

        constexpr auto widest = std::numeric_limits<std::int32_t>::max();
        if (const auto group = values.number ("group"))
            zone.setChokeGroup (wholeWithin (*group, -widest, widest));
        if (const auto offBy = values.number ("off_by"))
            zone.setOffBy (wholeWithin (*offBy, -widest, widest));

        if (const auto* trigger = values.text ("trigger"))
        {
            if (*trigger == "release" || *trigger == "release_key")
                zone.setTrigger (SamplerEngine::Trigger::Release);
            if (*trigger == "release_key")
                report.countApproximated ("trigger=release_key (sounds when the note ends: after the sustain pedal, too)");
            else if (*trigger == "first" || *trigger == "legato")
                report.countApproximated ("trigger=" + *trigger + " (played at every note-on)");
            else if (*trigger != "attack" && *trigger != "release")
                report.countUnmapped ("trigger (value not understood)");
        }

        const auto velocity = [&] (const char* name, std::int32_t fallback)
        {
            const auto value = values.number (name);
            return value ? wholeWithin (*value, 0, 127) : fallback;
        };
        zone.setFadeInLow (velocity ("xfin_lovel", 0));
        zone.setFadeInHigh (velocity ("xfin_hivel", 0));
        zone.setFadeOutLow (velocity ("xfout_lovel", 127));
        zone.setFadeOutHigh (velocity ("xfout_hivel", 127));
        if (const auto* curve = values.text ("xf_velcurve"))
        {
            if (*curve == "gain")
                zone.setCrossfadeCurve (SamplerEngine::CrossfadeCurve::Linear);
            else if (*curve != "power")
                report.countUnmapped ("xf_velcurve (value not understood)");
        }
    }

    std::string where (const SfzParser::Region& region)
    {
        return region.file + ":" + std::to_string (region.line);
    }

    /** One region to a zone; none (and a warning) when it cannot play. */
    std::unique_ptr<SamplerEngine::Zone> makeZone (const SfzParser::Region& region, const std::string& sfzFolder,
                                                    const std::string& defaultPath, SampleCache& samples, ImportReport& report)
    {
        const RegionValues values (region, report);
        const auto* sample = values.text ("sample");
        if (sample == nullptr || sample->empty())
        {
            report.warn (where (region) + ": a region without a sample: skipped");
            return nullptr;
        }
        if ((*sample)[0] == '*')
        {
            report.warn (where (region) + ": the built-in sound " + *sample + " is not played: region skipped");
            return nullptr;
        }

        const auto path = SfzParser::joinPath (sfzFolder, SfzParser::joinPath (defaultPath, *sample));
        std::string whyNot;
        const auto* wave = samples.get (path, whyNot);
        if (wave == nullptr)
        {
            report.warn (where (region) + ": sample " + path + ": " + whyNot + ": region skipped");
            return nullptr;
        }

        // Keys: key= sets all three; lokey, hikey and pitch_keycenter given beside it win.
        const auto key = values.key ("key");
        const int low = std::clamp (values.key ("lokey").value_or (key.value_or (0)), 0, 127);
        const int high = std::clamp (values.key ("hikey").value_or (key.value_or (127)), 0, 127);
        int root = key.value_or (60);
        if (const auto* center = values.text ("pitch_keycenter"))
        {
            if (const auto parsed = SfzParser::parseKey (*center))
                root = *parsed;
            else
                report.countUnmapped ("pitch_keycenter (value not understood)");
        }
        const int lowVelocity = static_cast<int> (std::clamp (values.number ("lovel").value_or (0.0), 0.0, 127.0));
        const int highVelocity = static_cast<int> (std::clamp (values.number ("hivel").value_or (127.0), 0.0, 127.0));
        if (low > high || lowVelocity > highVelocity)
        {
            report.warn (where (region) + ": an empty key or velocity range: region skipped");
            return nullptr;
        }

        // The frames the region plays, its loop moved with them.
        const auto frames = wave->getNumFrames();
        const auto offset = static_cast<std::int64_t> (std::max (0.0, values.number ("offset").value_or (0.0)));
        const auto last = static_cast<std::int64_t> (std::min<double> (values.number ("end").value_or (frames - 1.0), frames - 1.0));
        if (offset > last)
        {
            report.warn (where (region) + ": offset " + std::to_string (offset) + " lies past the end of the sample: region skipped");
            return nullptr;
        }
        const auto givenLoopStart = values.numberOr ("loop_start", "loopstart");
        const auto givenLoopEnd = values.numberOr ("loop_end", "loopend");
        const bool fileLoops = wave->isLooped();
        const std::int64_t loopStart = givenLoopStart ? static_cast<std::int64_t> (*givenLoopStart) : wave->getLoopStart();
        const std::int64_t loopEnd = givenLoopEnd ? static_cast<std::int64_t> (*givenLoopEnd) + 1 : wave->getLoopEnd();
        auto zoneWave = trimmed (*wave, static_cast<std::uint32_t> (offset), static_cast<std::uint32_t> (last), loopStart, loopEnd,
                                 fileLoops || givenLoopStart || givenLoopEnd);
        const auto storedBytes = zoneWave->getData().size();

        auto zone = std::make_unique<SamplerEngine::Zone> (juce::File::createFileWithoutCheckingPath (juce::String (path))
                                                               .getFileNameWithoutExtension().toStdString(),
                                                           std::move (zoneWave), low, high, 0);
        zone->setBaseNote (root);
        zone->setMinVelocity (lowVelocity);
        zone->setMaxVelocity (highVelocity);

        // Pitch.
        zone->setKeyTrack (static_cast<float> (values.number ("pitch_keytrack").value_or (100.0)));
        zone->setDetune (static_cast<float> (values.number ("tune").value_or (0.0) + 100.0 * values.number ("transpose").value_or (0.0)));
        const double bendUp = values.number ("bend_up").value_or (200.0);
        if (const auto bendDown = values.number ("bend_down"); bendDown && *bendDown != -bendUp)
            report.countApproximated ("bend_down (the bend range is the same both ways: bend_up's)");
        zone->setPitchBendRange (static_cast<float> (bendUp / 100.0));

        // Level and place.
        const double volume = values.number ("volume").value_or (0.0);
        const double amplitude = values.number ("amplitude").value_or (100.0);
        zone->setGain (static_cast<float> (std::pow (10.0, volume / 20.0) * std::max (0.0, amplitude) / 100.0));
        zone->setPan (static_cast<float> (std::clamp (values.number ("pan").value_or (0.0), -100.0, 100.0) / 100.0));
        if (const auto output = values.number ("output"))
        {
            const int bus = static_cast<int> (*output);
            if (bus < 0 || bus >= SamplerEngine::outputBusCount)
                report.countApproximated ("output (past the last bus, played on the first)");
            zone->setOutputBus (bus >= 0 && bus < SamplerEngine::outputBusCount ? bus : 0);
        }

        setPlaying (*zone, values, report);

        // Play mode: as given, else a loop when the sample file has one.
        if (const auto* mode = values.text ("loop_mode") != nullptr ? values.text ("loop_mode") : values.text ("loopmode"))
        {
            if (const auto playMode = playModeFor (*mode))
            {
                zone->setPlayMode (*playMode);
                if (*playMode == SamplerEngine::PlayMode::LoopUntilRelease)
                    report.countApproximated ("loop_mode=loop_sustain (the sound stops at the release instead of playing on)");
                if (*playMode == SamplerEngine::PlayMode::Shot
                    && (region.find ("ampeg_attack") != nullptr || region.find ("ampeg_decay") != nullptr || region.find ("ampeg_sustain") != nullptr))
                    report.countApproximated ("ampeg_* with loop_mode=one_shot (a one-shot plays without the envelope)");
            }
            else
            {
                report.countUnmapped ("loop_mode (value not understood)");
            }
        }
        else if (fileLoops)
        {
            zone->setPlayMode (SamplerEngine::PlayMode::Loop);
        }

        // Amplitude envelope. Delay and hold lengthen the attack, so the decay
        // starts when it would have.
        auto& aeg = *zone->getAEG();
        double attack = values.number ("ampeg_attack").value_or (0.0);
        if (const auto delay = values.number ("ampeg_delay"); delay && *delay > 0.0)
        {
            attack += *delay;
            report.countApproximated ("ampeg_delay (added to the attack)");
        }
        if (const auto hold = values.number ("ampeg_hold"); hold && *hold > 0.0)
        {
            attack += *hold;
            report.countApproximated ("ampeg_hold (added to the attack)");
        }
        aeg.setAttack (knobForSeconds (attack, "ampeg_attack", report));
        aeg.setDecay (knobForSeconds (values.number ("ampeg_decay").value_or (0.0), "ampeg_decay", report));
        aeg.setSustain (std::clamp (values.number ("ampeg_sustain").value_or (100.0), 0.0, 100.0) / 100.0);
        aeg.setRelease (knobForSeconds (values.number ("ampeg_release").value_or (0.0), "ampeg_release", report));

        // Filter: only where a cutoff is given.
        if (const auto cutoff = values.number ("cutoff"))
        {
            auto& filter = *zone->getFilter();
            const std::string type = values.text ("fil_type") != nullptr ? *values.text ("fil_type") : "lpf_2p";
            const bool lowPass = type.rfind ("lpf_", 0) == 0;
            const bool highPass = type.rfind ("hpf_", 0) == 0;
            if (lowPass || highPass)
            {
                filter.setType (lowPass ? SamplerEngine::FilterType::LowPass : SamplerEngine::FilterType::HighPass);
                if (type != "lpf_2p" && type != "hpf_2p")
                    report.countApproximated ("fil_type=" + type + " (played as the two-pole filter)");
                constexpr double highest = 16000.0;
                if (*cutoff > highest)
                    report.countApproximated ("cutoff (above 16 kHz, held at 16 kHz)");
                filter.setCutoff ((std::clamp (*cutoff, 1.0, highest) - 1.0) / (highest - 1.0));
                filter.setResonance (resonanceKnobFor (values.number ("resonance").value_or (0.0), report));
            }
            else
            {
                report.countUnmapped ("fil_type=" + type);
            }
        }

        report.countZone();
        report.countSample (storedBytes);
        return zone;
    }
}

bool SfzImporter::canImport (const juce::File& file)
{
    return file.hasFileExtension (".sfz");
}

SfzImporter::Result SfzImporter::importFile (const juce::File& sfzFile, const SfzParser::Limits& limits)
{
    Result result;
    const auto path = sfzFile.getFullPathName().toStdString();

    DiskSource disk;
    const auto text = [&]() -> std::optional<std::string>
    {
        std::string whyNot;
        if (! SampleFileReader::isRegularFileWithin (path, limits.maxFileBytes, whyNot))
        {
            result.report.warn (path + ": " + whyNot);
            return std::nullopt;
        }
        return disk.read (path, limits.maxFileBytes);
    }();
    if (! text)
        return result;

    SfzParser parser (disk, limits);
    const auto parsed = parser.parse (*text, path);
    for (const auto& warning : parsed.warnings)
        result.report.warn (warning);
    for (const auto& [name, value] : parsed.control)
        if (name != "default_path")
            result.report.countUnmapped ("<control> " + name);
    for (const auto& [header, count] : parsed.ignoredHeaders)
        result.report.countUnmapped ("<" + header + "> opcodes", count);

    SampleCache samples;
    const auto folder = SfzParser::folderOf (SfzParser::toSlashes (path));
    for (const auto& region : parsed.regions)
    {
        countUnmappedOpcodes (region, result.report);
        if (auto zone = makeZone (region, folder, parsed.defaultPath, samples, result.report))
            result.zones.push_back (std::move (zone));
    }
    if (parsed.regions.empty())
        result.report.warn (path + ": no regions");
    return result;
}

} // namespace Importers
