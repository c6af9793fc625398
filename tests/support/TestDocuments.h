#pragma once

#include "persistence/Base64.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/** Builds document texts for the reader tests: a valid minimal zone whose
    pieces can be replaced or extended, wrapped in a part and a multi. */
namespace TestDocuments
{

inline std::string element (const std::string& name, const std::string& text)
{
    return "<" + name + ">" + text + "</" + name + ">";
}

/** The seven numbers of a wave, the flag and the data, each replaceable. */
struct WaveText
{
    std::string nchannels = "1";
    std::string samplerate = "44100";
    std::string nbits = "16";
    std::string nsamples = "4";
    std::string loopstart = "1";
    std::string loopend = "2";
    std::string islooped = "true";
    /** Base64 of four 16-bit mono frames. */
    std::string data = Persistence::base64Encode (std::vector<std::uint8_t> { 0, 0, 1, 0, 2, 0, 3, 0 });
    bool withData = true;

    std::string toText() const
    {
        return "<wave>" + element ("nchannels", nchannels) + element ("samplerate", samplerate) + element ("nbits", nbits)
             + element ("nsamples", nsamples) + element ("loopstart", loopstart) + element ("loopend", loopend)
             + element ("islooped", islooped) + (withData ? element ("data", data) : "") + "</wave>";
    }
};

/** A zone the reader accepts: name, the five key and velocity numbers, an
    amplitude envelope and a wave; `extra` children go before the wave. */
struct SampleText
{
    std::string nameAttribute = " name=\"zone\"";
    std::string keysAndVelocities = element ("basenote", "60") + element ("minnote", "48") + element ("maxnote", "72")
                                  + element ("minvelocity", "0") + element ("maxvelocity", "127");
    std::string amplitudeEnvelope = "<envelope type=\"amplitude\"/>";
    std::string extra;
    WaveText wave;

    std::string toText() const
    {
        return "<sample" + nameAttribute + ">" + keysAndVelocities + amplitudeEnvelope + extra + wave.toText() + "</sample>";
    }
};

/** The valid zone with `extra` children added. */
inline SampleText sampleWith (const std::string& extra)
{
    SampleText sample;
    sample.extra = extra;
    return sample;
}

/** The valid zone with its wave changed. */
inline SampleText sampleWithWave (const std::function<void (WaveText&)>& change)
{
    SampleText sample;
    change (sample.wave);
    return sample;
}

inline std::string partText (const std::string& num, const std::vector<std::string>& samples)
{
    std::string text = "<part num=\"" + num + "\"><samples>";
    for (const auto& sample : samples)
        text += sample;
    return text + "</samples></part>";
}

inline std::string multiText (const std::vector<std::string>& parts)
{
    std::string text = "<?xml version=\"1.0\"?>\n<zentraphine><parts>";
    for (const auto& part : parts)
        text += part;
    return text + "</parts></zentraphine>\n";
}

/** A multi whose part 0 holds the one sample. */
inline std::string multiWithSample (const SampleText& sample)
{
    return multiText ({ partText ("0", { sample.toText() }) });
}

} // namespace TestDocuments
