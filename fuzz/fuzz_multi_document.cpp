// Reads arbitrary bytes as a multi document and as a program document; a multi
// that comes back is written again and read back, which must succeed, and is
// played for a few blocks, whose samples must all be finite.
#include "engine/instrument/Instrument.h"
#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/documents/DocumentReader.h"
#include "engine/documents/DocumentWriter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
    void playAndCheck (std::unique_ptr<SamplerEngine::Multi> multi)
    {
        SamplerEngine::Instrument instrument;
        instrument.prepare (44100.0, 256);
        instrument.setMulti (std::move (multi));

        std::vector<float> samples (16 * 256);
        SamplerEngine::BusTable table (8);
        for (std::size_t bus = 0; bus < table.size(); ++bus)
        {
            table[bus].active = true;
            table[bus].numSamples = 256;
            table[bus].channels = { samples.data() + 512 * bus, samples.data() + 512 * bus + 256 };
        }
        for (int part = 0; part < 16; ++part)
            for (const int note : { 36, 60, 84 })
                instrument.queueHostNoteOn (part, note, 100);

        for (int block = 0; block < 4; ++block)
        {
            std::fill (samples.begin(), samples.end(), 0.0f);
            instrument.renderBlock (table, 120.0);
            for (const auto sample : samples)
                if (! std::isfinite (sample))
                    std::abort();   // nothing but finite samples reaches the host
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const char*> (data);

    if (auto multi = SamplerEngine::readMultiDocument (bytes, size))
    {
        const auto text = SamplerEngine::writeMultiDocument (*multi);
        if (text.empty() || SamplerEngine::readMultiDocument (text.data(), text.size()) == nullptr)
            std::abort();   // a multi the instrument wrote must read back
        playAndCheck (std::move (multi));
    }

    if (const auto part = SamplerEngine::readProgramDocument (bytes, size))
    {
        const auto text = SamplerEngine::writeProgramDocument (*part);
        if (text.empty() || SamplerEngine::readProgramDocument (text.data(), text.size()) == nullptr)
            std::abort();
    }
    return 0;
}
