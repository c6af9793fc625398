#include "engine/Zone.h"

#include <utility>

namespace SamplerEngine
{

Zone::Zone() = default;

Zone::Zone (std::string zoneName, std::unique_ptr<WaveFile> zoneWave, std::int32_t key, std::int32_t highestKey, std::int32_t zoneLayer)
    : name (std::move (zoneName)),
      aeg (std::make_unique<Envelope>()),
      eg2 (std::make_unique<Envelope>()),
      wave (std::move (zoneWave)),
      filter (std::make_unique<Filter>()),
      modmatrix (std::make_unique<ModMatrix> (ModMatrix::slotCount)),
      basenote (key),
      minnote (key),
      maxnote (highestKey),
      minvelocity (0),
      maxvelocity (127),
      layer (zoneLayer)
{
    for (int i = 0; i < 3; ++i)
        lfos.push_back (std::make_unique<Lfo>());
}

Zone::~Zone() = default;

Lfo* Zone::getLfo (std::size_t index) const noexcept
{
    return index < lfos.size() ? lfos[index].get() : nullptr;
}

void Zone::normalizeNoteRange() noexcept
{
    const auto low = minnote.load();
    const auto high = maxnote.load();
    if (high < low)
    {
        minnote = high;
        maxnote = low;
    }
}

bool Zone::containsNote (std::int32_t note) const noexcept
{
    return minnote.load() <= note && note <= maxnote.load();
}

bool Zone::containsVelocity (std::int32_t velocity) const noexcept
{
    return minvelocity.load() <= velocity && velocity <= maxvelocity.load();
}

const char* Zone::playModeName (std::int32_t mode) noexcept
{
    switch (mode)
    {
        case 2: return "Loop";
        case 3: return "Shot";
        case 4: return "LoopUntilRelease";
        default: return "Standard";
    }
}

std::int32_t Zone::playModeFromName (const std::string& text) noexcept
{
    if (text == "Loop") return 2;
    if (text == "Shot") return 3;
    if (text == "LoopUntilRelease") return 4;
    return 1;
}

std::set<std::int32_t> Zone::getPlayModes()
{
    static const std::set<std::int32_t> modes { 1, 2, 3, 4 };
    return modes;
}

} // namespace SamplerEngine
