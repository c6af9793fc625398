#pragma once

#include "support/TestDocuments.h"

#include <string>
#include <vector>

/** Crafted documents that must neither hang, exhaust memory nor change the
    instrument: each is refused as a whole, or read as far as the format allows.
    Shared by the engine tests and the hostile-document benchmark. */
namespace HostileDocuments
{

enum class Outcome
{
    refused,        // nothing is read; the instrument stays as it was
    read            // a multi is read (with what the format keeps of it)
};

struct Document
{
    std::string name;
    std::string text;
    Outcome outcome;
};

/** The text in UTF-16 little-endian with its byte-order mark. */
inline std::string inUtf16 (const std::string& ascii)
{
    std::string encoded = "\xFF\xFE";
    for (const char c : ascii)
        encoded += std::string { c, '\0' };
    return encoded;
}

/** The text in UTF-32 little-endian with its byte-order mark. */
inline std::string inUtf32 (const std::string& ascii)
{
    std::string encoded ("\xFF\xFE\0\0", 4);
    for (const char c : ascii)
        encoded += std::string { c, '\0', '\0', '\0' };
    return encoded;
}

/** Entities ten levels deep, each ten of the one below, used in a zone name. */
inline std::string billionLaughs (const char* declaration)
{
    std::string text = std::string (declaration) + "<!DOCTYPE zentraphine [\n<!ENTITY l0 \"lol\">\n";
    for (int level = 1; level <= 10; ++level)
    {
        text += "<!ENTITY l" + std::to_string (level) + " \"";
        for (int i = 0; i < 10; ++i)
            text += "&l" + std::to_string (level - 1) + ";";
        text += "\">\n";
    }
    TestDocuments::SampleText sample;
    sample.nameAttribute = " name=\"&l10;\"";
    return text + "]>\n" + TestDocuments::multiWithSample (sample).substr (22);
}

inline std::vector<Document> all()
{
    using namespace TestDocuments;
    std::vector<Document> documents;
    const auto add = [&documents] (std::string name, std::string text, Outcome outcome)
    {
        documents.push_back ({ std::move (name), std::move (text), outcome });
    };

    add ("billion laughs in UTF-16", inUtf16 (billionLaughs ("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n")), Outcome::refused);
    add ("billion laughs in UTF-32", inUtf32 (billionLaughs ("<?xml version=\"1.0\" encoding=\"UTF-32\"?>\n")), Outcome::refused);
    add ("billion laughs in UTF-8", billionLaughs ("<?xml version=\"1.0\"?>\n"), Outcome::refused);
    add ("a UTF-16 document with an external DTD",
         inUtf16 ("<?xml version=\"1.0\" encoding=\"UTF-16\"?><!DOCTYPE zentraphine SYSTEM \"file:///etc/passwd\"><zentraphine/>"),
         Outcome::refused);

    for (const char* value : { "nan", "-inf", "INF", "NaN" })
    {
        add (std::string ("gain ") + value, multiWithSample (sampleWith (element ("gain", value))), Outcome::refused);
        add (std::string ("attack ") + value,
             multiWithSample ([&] { SampleText s; s.amplitudeEnvelope = "<envelope type=\"amplitude\">" + element ("attack", value) + "</envelope>"; return s; }()),
             Outcome::refused);
        add (std::string ("custom step ") + value,
             multiWithSample (sampleWith ("<lfo num=\"0\"><custom>0.5," + std::string (value) + "</custom></lfo>")), Outcome::refused);
    }
    add ("syncbeats 0", multiWithSample (sampleWith ("<lfo num=\"0\"><syncenabled>true</syncenabled><syncbeats>0</syncbeats></lfo>")),
         Outcome::read);

    {
        std::string zones;
        const auto sample = sampleWith ("<lfo num=\"63\"/>").toText();
        for (int i = 0; i < 20000; ++i)
            zones += sample;
        add ("20,000 zones with LFO 63", multiText ({ partText ("0", { zones }) }), Outcome::read);
    }
    {
        std::string steps;
        while (steps.size() < 20'000'000)
            steps += "0.25,-0.5,";
        add ("a custom step text of 20 MB", multiWithSample (sampleWith ("<lfo num=\"1\"><custom>" + steps + "</custom></lfo>")), Outcome::read);
    }
    {
        std::string attributes;
        for (int i = 0; i < 200000; ++i)
            attributes += " a" + std::to_string (i) + "=\"\"";
        add ("200,000 attributes", "<?xml version=\"1.0\"?>\n<zentraphine" + attributes + "><parts/></zentraphine>\n", Outcome::refused);
    }
    add ("sample rate 2^31", multiWithSample (sampleWithWave ([] (WaveText& w) { w.samplerate = "2147483648"; })), Outcome::refused);
    add ("sample rate 0", multiWithSample (sampleWithWave ([] (WaveText& w) { w.samplerate = "0"; })), Outcome::read);
    add ("loop points of 3,000,000,000", multiWithSample (sampleWithWave ([] (WaveText& w) { w.loopstart = w.loopend = "3000000000"; })), Outcome::read);
    return documents;
}

} // namespace HostileDocuments
