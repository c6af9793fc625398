// Writes the multi document that the Ardour session test puts into its saved
// session as the instrument's state: on every part, one looped sine zone over
// all keys, rooted at middle C, with an instant attack and release, into
// output bus 0, 3 or 7 (part 1 on bus 0, part 2 on bus 3, part 3 on bus 7,
// part 4 on bus 0 again, ...). The test's note generator plays part k in the
// k-th quarter second, so each quarter second must sound on the two track
// outputs of that part's bus and nowhere else.
//
// Prints the bus of every part, in part order, as "0,3,7,0,...".
//
// usage: write_session_multi OUTPUT.xml
#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/documents/DocumentWriter.h"
#include "support/SineZones.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s OUTPUT.xml\n", argv[0]);
        return 2;
    }

    constexpr int middleC = 60;
    constexpr int buses[] = { 0, 3, 7 };
    SamplerEngine::Multi multi;
    std::string busList;
    for (std::size_t part = 0; part < multi.getNumParts(); ++part)
    {
        const int bus = buses[part % std::size (buses)];
        auto zone = SineZones::makeZone ("sine " + std::to_string (part + 1), 0, 127, SamplerEngine::PlayMode::Loop);
        zone->setBaseNote (middleC);
        zone->setGain (0.5f);
        zone->setOutputBus (bus);
        zone->getAEG()->setAttack (0.0);
        zone->getAEG()->setRelease (0.0);
        multi.getPart (part)->addZone (std::move (zone));
        if (! busList.empty())
            busList += ',';
        busList += std::to_string (bus);
    }

    const auto document = SamplerEngine::writeMultiDocument (multi);
    std::ofstream output (argv[1], std::ios::binary);
    output.write (document.data(), static_cast<std::streamsize> (document.size()));
    output.close();
    if (document.empty() || ! output)
    {
        std::fprintf (stderr, "%s: could not write %s\n", argv[0], argv[1]);
        return 1;
    }
    std::printf ("%s\n", busList.c_str());
    return 0;
}
