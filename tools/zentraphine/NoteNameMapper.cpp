#include "tools/zentraphine/NoteNameMapper.h"

#include <algorithm>
#include <regex>

namespace ZentraphineTool
{

namespace
{
    constexpr std::int32_t semitonesPerOctave = 12;

    /** The octave number of key 0: -2 when note 60 is C3, -1 when it is C4. */
    std::int32_t octaveOfKeyZero (NoteNameMapper::MiddleC middleC)
    {
        return middleC == NoteNameMapper::MiddleC::C3 ? -2 : -1;
    }

    // A token is a run of letters, digits and '#' between other characters.
    // A '-' directly before an octave digit belongs to the note ("C-1").
    const std::regex& noteNamePattern()
    {
        static const std::regex pattern (R"((?:^|[^A-Za-z0-9#])([A-Ga-g])(#|b)?(-?[0-9])(?=$|[^A-Za-z0-9#]))");
        return pattern;
    }

    const std::regex& numberPattern()
    {
        static const std::regex pattern (R"((?:^|[^A-Za-z0-9#])([0-9]{1,3})(?=$|[^A-Za-z0-9#]))");
        return pattern;
    }

    std::int32_t pitchClassOf (char letter)
    {
        static constexpr std::int32_t classes[] = { 9, 11, 0, 2, 4, 5, 7 };   // A B C D E F G
        return classes[std::tolower (static_cast<unsigned char> (letter)) - 'a'];
    }

    template <typename Visit>
    void forEachMatch (const std::string& text, const std::regex& pattern, Visit&& visit)
    {
        for (auto it = std::sregex_iterator (text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
            visit (*it);
    }
}

NoteNameMapper::NameScan NoteNameMapper::scanName (const std::string& stem, MiddleC middleC)
{
    struct Found
    {
        std::int32_t note;
        std::string text;
    };
    std::vector<Found> named, numbered;
    NameScan scan;

    forEachMatch (stem, noteNamePattern(), [&] (const std::smatch& match)
    {
        const std::int32_t accidental = match[2].matched ? (match[2].str() == "#" ? 1 : -1) : 0;
        const std::int32_t octave = std::stoi (match[3].str());
        const std::int32_t note = (octave - octaveOfKeyZero (middleC)) * semitonesPerOctave + pitchClassOf (match[1].str()[0]) + accidental;
        const auto text = match[1].str() + match[2].str() + match[3].str();
        if (note >= lowestKey && note <= highestKey)
            named.push_back ({ note, text });
        else
            scan.offKeyboard.push_back (text);
    });
    forEachMatch (stem, numberPattern(), [&] (const std::smatch& match)
    {
        const std::int32_t note = std::stoi (match[1].str());
        if (note >= lowestKey && note <= highestKey)
            numbered.push_back ({ note, match[1].str() });
        else
            scan.offKeyboard.push_back (match[1].str());
    });

    // A note name wins over any number; of several of a kind, the last one.
    const auto& winners = named.empty() ? numbered : named;
    if (! winners.empty())
    {
        scan.note = winners.back().note;
        scan.taken = winners.back().text;
    }
    // The others of the kind taken are worth a word; a number beside a note name
    // (a velocity, a take) is not.
    for (std::size_t i = 0; i + 1 < winners.size(); ++i)
        scan.passedOver.push_back (winners[i].text);
    return scan;
}

std::optional<std::int32_t> NoteNameMapper::noteFromName (const std::string& stem, MiddleC middleC)
{
    return scanName (stem, middleC).note;
}

std::vector<NoteNameMapper::KeyRange> NoteNameMapper::splitKeyboard (const std::vector<std::int32_t>& roots)
{
    auto distinct = roots;
    std::sort (distinct.begin(), distinct.end());
    distinct.erase (std::unique (distinct.begin(), distinct.end()), distinct.end());

    std::vector<KeyRange> ranges;
    ranges.reserve (roots.size());
    for (const auto root : roots)
    {
        const auto at = static_cast<std::size_t> (std::lower_bound (distinct.begin(), distinct.end(), root) - distinct.begin());
        const std::int32_t low = at == 0 ? std::min (lowestKey, root)
                                         : distinct[at - 1] + (root - distinct[at - 1]) / 2 + 1;
        const std::int32_t high = at + 1 == distinct.size() ? std::max (highestKey, root)
                                                            : root + (distinct[at + 1] - root) / 2;
        ranges.push_back ({ low, high });
    }
    return ranges;
}

const char* NoteNameMapper::middleCName (MiddleC middleC) noexcept
{
    return middleC == MiddleC::C3 ? "C3" : "C4";
}

std::string NoteNameMapper::noteName (std::int32_t note, MiddleC middleC)
{
    static constexpr const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const std::int32_t pitchClass = ((note % semitonesPerOctave) + semitonesPerOctave) % semitonesPerOctave;
    const std::int32_t octave = (note - pitchClass) / semitonesPerOctave + octaveOfKeyZero (middleC);
    return std::string (names[pitchClass]) + std::to_string (octave);
}

} // namespace ZentraphineTool
