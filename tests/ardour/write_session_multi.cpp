// Writes the multi document that the Ardour session test puts into its saved
// session as the instrument's state: on every part, one looped sine zone over
// all keys, rooted at middle C, into the first output bus. Whichever channel
// the test's note generator plays, the note sounds on the track's first two
// outputs, which Ardour connects to the master bus.
//
// usage: write_session_multi OUTPUT.xml
#include "engine/Multi.h"
#include "engine/Part.h"
#include "persistence/DocumentWriter.h"
#include "support/SineZones.h"

#include <cstdio>
#include <fstream>
#include <string>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s OUTPUT.xml\n", argv[0]);
        return 2;
    }

    constexpr int middleC = 60;
    SamplerEngine::Multi multi;
    for (std::size_t part = 0; part < multi.getNumParts(); ++part)
    {
        auto zone = SineZones::makeZone ("sine " + std::to_string (part + 1), 0, 127, SamplerEngine::PlayMode::Loop);
        zone->setBaseNote (middleC);
        zone->setGain (0.5f);
        multi.getPart (part)->addZone (std::move (zone));
    }

    const auto document = Persistence::writeMultiDocument (multi);
    std::ofstream output (argv[1], std::ios::binary);
    output.write (document.data(), static_cast<std::streamsize> (document.size()));
    output.close();
    if (document.empty() || ! output)
    {
        std::fprintf (stderr, "%s: could not write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
