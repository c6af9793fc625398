#include "importers/sf2/Sf2Bank.h"

#include "importers/common/ImportReport.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace Importers
{

namespace
{
    using G = Sf2Generator;

    /** Warnings one preset may add: a broken bank gives the same fault for every zone,
        and the first ones say enough. */
    constexpr std::size_t warningsPerPreset = 32;

    std::string lowerTrimmed (const std::string& text)
    {
        const auto first = text.find_first_not_of (" \t");
        if (first == std::string::npos)
            return {};
        const auto last = text.find_last_not_of (" \t");
        std::string result = text.substr (first, last - first + 1);
        std::transform (result.begin(), result.end(), result.begin(),
                        [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
        return result;
    }

    std::int32_t signedAmount (std::uint16_t amount) noexcept
    {
        return static_cast<std::int16_t> (amount);
    }

    struct Range
    {
        std::int32_t low = 0;
        std::int32_t high = 127;
    };

    Range rangeOf (std::int32_t packed) noexcept
    {
        const auto bits = static_cast<std::uint16_t> (packed);
        return { bits & 0xFF, bits >> 8 };
    }

    Range intersect (Range a, Range b) noexcept
    {
        return { std::max (a.low, b.low), std::min (a.high, b.high) };
    }
}

std::optional<std::size_t> Sf2Bank::findPreset (std::uint16_t bank, std::uint16_t program) const noexcept
{
    for (const auto& preset : presets)
        if (preset.bank == bank && preset.program == program)
            return preset.index;
    return std::nullopt;
}

std::optional<std::size_t> Sf2Bank::findPreset (const std::string& name) const
{
    const auto wanted = lowerTrimmed (name);
    for (const auto& preset : presets)
        if (lowerTrimmed (preset.name) == wanted)
            return preset.index;
    return std::nullopt;
}

std::int16_t Sf2Bank::samplePoint16 (std::size_t index) const noexcept
{
    if (index >= numSamplePoints())
        return 0;
    const auto low = sampleBytes[2 * index];
    const auto high = sampleBytes[2 * index + 1];
    return static_cast<std::int16_t> (static_cast<std::uint16_t> (low | (high << 8)));
}

std::int32_t Sf2Bank::samplePoint24 (std::size_t index) const noexcept
{
    const std::int32_t upper = samplePoint16 (index);
    const std::int32_t low = lowBytes != nullptr && index < numSamplePoints() ? lowBytes[index] : 0;
    return upper * 256 + low;
}

bool Sf2Bank::hasCompressedSamples() const noexcept
{
    if (versionMajor >= 3)
        return true;
    return std::any_of (samples.begin(), samples.end(), [] (const auto& s) { return s.isCompressed(); });
}

Sf2Bank::Zones Sf2Bank::readZones (std::uint32_t firstBag, std::uint32_t endBag, const std::vector<Bag>& bags,
                                   const std::vector<Generator>& generators, std::size_t modulatorCount,
                                   Sf2Generator::Id targetId, const std::string& owner,
                                   std::vector<std::string>& problems, ImportReport& report) const
{
    Zones result;
    // The bag table ends with a closing record, so a zone's lists end where the next bag's begin.
    if (firstBag > endBag || endBag >= bags.size())
    {
        problems.push_back (owner + ": its zones (bags " + std::to_string (firstBag) + " to " + std::to_string (endBag)
                            + ") lie outside the bank's " + std::to_string (bags.size() - 1) + " zones; skipped");
        result.valid = false;
        return result;
    }

    for (std::uint32_t bag = firstBag; bag < endBag; ++bag)
    {
        ZoneList list;
        const std::uint32_t firstGenerator = bags[bag].generator;
        const std::uint32_t endGenerator = bags[bag + 1].generator;
        if (firstGenerator > endGenerator || endGenerator > generators.size())
        {
            problems.push_back (owner + ", zone " + std::to_string (bag - firstBag) + ": its generators ("
                                + std::to_string (firstGenerator) + " to " + std::to_string (endGenerator)
                                + ") lie outside the bank's " + std::to_string (generators.size()) + "; zone skipped");
            continue;
        }

        const std::uint32_t firstModulator = bags[bag].modulator;
        const std::uint32_t endModulator = bags[bag + 1].modulator;
        if (firstModulator <= endModulator && endModulator <= modulatorCount)
            list.modulators = endModulator - firstModulator;

        for (std::uint32_t g = firstGenerator; g < endGenerator; ++g)
        {
            const auto& generator = generators[g];
            const auto position = g - firstGenerator;
            if (generator.id == targetId)
            {
                list.target = generator.amount;
                break;   // what follows the instrument or sample is not part of the zone
            }
            if (! G::isDefined (generator.id))
            {
                if (generator.id != G::endOper)
                    report.countUnmapped ("generator number " + std::to_string (generator.id) + " (not a generator)");
                continue;
            }
            if (generator.id == G::instrument || generator.id == G::sampleID)
            {
                report.countUnmapped (std::string (G::nameOf (generator.id)) + " at the wrong level (ignored)");
                continue;
            }
            // The ranges only count first (keyRange) or right after keyRange (velRange).
            if ((generator.id == G::keyRange && position != 0)
                || (generator.id == G::velRange && ! (position == 0 || (position == 1 && generators[firstGenerator].id == G::keyRange))))
            {
                report.countUnmapped (std::string (G::nameOf (generator.id)) + " out of place (ignored)");
                continue;
            }
            list.values[generator.id] = G::isRange (generator.id) ? generator.amount : signedAmount (generator.amount);
            list.set.set (generator.id);
        }

        if (list.target.has_value())
            result.zones.emplace_back (bag, std::move (list));
        else if (bag == firstBag)
            result.global = std::move (list);
        else
            report.countUnmapped (std::string ("zones without ") + (targetId == G::instrument ? "an instrument" : "a sample")
                                  + " past the first (ignored)");
    }
    return result;
}

std::vector<Sf2Zone> Sf2Bank::resolvePreset (std::size_t presetIndex, ImportReport& report) const
{
    std::vector<Sf2Zone> result;
    if (presetIndex >= presets.size())
        return result;

    std::vector<std::string> problems;
    const auto& record = presetRecords[presetIndex];
    const std::string presetOwner = "preset \"" + record.name + "\"";
    const auto presetZones = readZones (record.bag, presetRecords[presetIndex + 1].bag, presetBags, presetGenerators,
                                        presetModulators, G::instrument, presetOwner, problems, report);

    const ZoneList noList;
    const auto& presetGlobal = presetZones.global ? *presetZones.global : noList;
    std::size_t pairsTried = 0;
    bool cut = false;
    std::map<std::uint16_t, Zones> instrumentCache;

    for (const auto& [presetBag, presetZone] : presetZones.zones)
    {
        const auto instrumentIndex = *presetZone.target;
        if (static_cast<std::size_t> (instrumentIndex) + 1 >= instruments.size())
        {
            problems.push_back (presetOwner + ": a zone names instrument " + std::to_string (instrumentIndex) + " of "
                                + std::to_string (instruments.size() - 1) + "; zone skipped");
            continue;
        }

        for (std::size_t g = 0; g < G::count; ++g)
            if ((presetZone.set.test (g) || presetGlobal.set.test (g)) && ! G::addsAtPresetLevel (static_cast<std::uint16_t> (g))
                && ! G::isRange (static_cast<std::uint16_t> (g)))
                report.countUnmapped (std::string (G::nameOf (static_cast<std::uint16_t> (g))) + " at preset level (ignored)");

        const auto& instrument = instruments[instrumentIndex];
        const std::string instrumentOwner = "instrument \"" + instrument.name + "\"";
        // Each instrument's lists are read once, however many preset zones play it.
        auto cached = instrumentCache.find (instrumentIndex);
        if (cached == instrumentCache.end())
            cached = instrumentCache.emplace (instrumentIndex,
                                              readZones (instrument.bag, instruments[instrumentIndex + 1u].bag, instrumentBags,
                                                         instrumentGenerators, instrumentModulators, G::sampleID,
                                                         instrumentOwner, problems, report)).first;
        const auto& instrumentZones = cached->second;
        const auto& instrumentGlobal = instrumentZones.global ? *instrumentZones.global : noList;

        const auto levelRange = [] (const ZoneList& zone, const ZoneList& global, G::Id id)
        {
            return zone.set.test (id) ? rangeOf (zone.values[id]) : global.set.test (id) ? rangeOf (global.values[id]) : Range {};
        };
        const auto presetKeys = levelRange (presetZone, presetGlobal, G::keyRange);
        const auto presetVelocities = levelRange (presetZone, presetGlobal, G::velRange);

        for (const auto& [instrumentBag, instrumentZone] : instrumentZones.zones)
        {
            if (++pairsTried > maximumZonesPerPreset)
            {
                cut = true;
                break;
            }

            const auto sampleIndex = *instrumentZone.target;
            if (sampleIndex >= samples.size())
            {
                problems.push_back (instrumentOwner + ": a zone names sample " + std::to_string (sampleIndex) + " of "
                                    + std::to_string (samples.size()) + "; zone skipped");
                continue;
            }
            const auto& sample = samples[sampleIndex];
            if (! sample.usable)
            {
                problems.push_back (instrumentOwner + ": sample \"" + sample.name + "\" " + sample.problem + "; zone skipped");
                continue;
            }

            const auto keys = intersect (presetKeys, levelRange (instrumentZone, instrumentGlobal, G::keyRange));
            const auto velocities = intersect (presetVelocities, levelRange (instrumentZone, instrumentGlobal, G::velRange));
            if (keys.low > keys.high || velocities.low > velocities.high)
                continue;

            Sf2Zone zone;
            for (std::size_t g = 0; g < G::count; ++g)
            {
                std::int32_t value = G::defaultOf (static_cast<std::uint16_t> (g));
                if (instrumentZone.set.test (g))
                    value = instrumentZone.values[g];
                else if (instrumentGlobal.set.test (g))
                    value = instrumentGlobal.values[g];

                if (G::addsAtPresetLevel (static_cast<std::uint16_t> (g)))
                {
                    if (presetZone.set.test (g))
                        value += presetZone.values[g];
                    else if (presetGlobal.set.test (g))
                        value += presetGlobal.values[g];
                }
                zone.values[g] = value;
            }
            zone.setByBank = instrumentZone.set | instrumentGlobal.set | presetZone.set | presetGlobal.set;
            zone.sampleIndex = sampleIndex;
            zone.keyLow = keys.low;
            zone.keyHigh = keys.high;
            zone.velocityLow = velocities.low;
            zone.velocityHigh = velocities.high;
            zone.modulators = presetZone.modulators + presetGlobal.modulators + instrumentZone.modulators + instrumentGlobal.modulators;
            zone.instrumentName = instrument.name;
            zone.presetBag = presetBag;
            zone.instrumentBag = instrumentBag;
            result.push_back (std::move (zone));
        }
        if (cut)
            break;
    }

    if (cut)
        problems.push_back (presetOwner + ": more than " + std::to_string (maximumZonesPerPreset) + " zones; the rest skipped");

    for (std::size_t i = 0; i < problems.size() && i < warningsPerPreset; ++i)
        report.warn (problems[i]);
    if (problems.size() > warningsPerPreset)
        report.warn (presetOwner + ": " + std::to_string (problems.size() - warningsPerPreset) + " more problems like these");
    return result;
}

} // namespace Importers
