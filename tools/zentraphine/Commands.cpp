#include "tools/zentraphine/Commands.h"

#include "tools/zentraphine/DemoMaker.h"
#include "tools/zentraphine/DocumentInfo.h"
#include "tools/zentraphine/DocumentLoader.h"
#include "tools/zentraphine/AtomicFileWriter.h"
#include "tools/zentraphine/MidiSong.h"
#include "tools/zentraphine/OfflineRenderer.h"
#include "tools/zentraphine/OptionReader.h"
#include "tools/zentraphine/ProgramBuilder.h"
#include "tools/zentraphine/ProgressBar.h"
#include "tools/zentraphine/ToolError.h"
#include "tools/zentraphine/WavRenderSink.h"

#include "engine/Multi.h"
#include "engine/Part.h"
#include "persistence/DocumentWriter.h"

#include <cstdio>
#include <iostream>

namespace ZentraphineTool
{

const char* Commands::renderUsage =
    "render (--multi SONG.xml | --program PRG.xml [--channel N]) --midi SONG.mid --out SONG.wav\n"
    "       [--rate 48000] [--block 512] [--tail-max 30] [--bits 24 | --float] [--buses[=files|multichannel]]";
const char* Commands::programUsage = "program --out PRG.xml [--start-key 60] [--map-names] A.wav B.wav ...";
const char* Commands::infoUsage = "info FILE.xml";

namespace
{
    constexpr int minimumRate = 8000;
    constexpr int maximumRate = 384000;
    constexpr int maximumBlock = 8192;
    constexpr double maximumTailSeconds = 3600.0;
    constexpr double progressThresholdSeconds = 1.0;

    juce::File resolve (const std::string& path)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path));
    }

    std::string required (OptionReader& options, const std::string& option, const char* usage)
    {
        if (auto value = options.takeValue (option))
            return *value;
        throw ToolError::usage ("missing " + option + " (see zentraphine help)");
    }

    std::string decibels (double gain)
    {
        const double db = LevelMeter::toDecibels (gain);
        if (! std::isfinite (db))
            return "  -inf dBFS";
        char text[32];
        std::snprintf (text, sizeof (text), "%6.1f dBFS", db);
        return text;
    }

    std::string levelLine (const char* label, const LevelMeter& meter)
    {
        return std::string (label) + "peak " + decibels (meter.getPeak()) + ", RMS " + decibels (meter.getRms());
    }

    /** The multi to render: a multi document, or a program placed on one channel. */
    std::unique_ptr<SamplerEngine::Multi> loadInstrument (OptionReader& options)
    {
        const auto multiPath = options.takeValue ("--multi");
        const auto programPath = options.takeValue ("--program");
        const int channel = options.takeInteger ("--channel", 1, 1, 16);

        if (multiPath.has_value() == programPath.has_value())
            throw ToolError::usage ("give exactly one of --multi and --program (see zentraphine help)");

        if (multiPath)
            return std::move (DocumentLoader::load (resolve (*multiPath), DocumentLoader::Kind::Multi).multi);

        auto part = std::move (DocumentLoader::load (resolve (*programPath), DocumentLoader::Kind::Program).program);
        auto multi = std::make_unique<SamplerEngine::Multi>();
        multi->setPart (static_cast<std::size_t> (channel - 1), std::move (part));
        return multi;
    }

    WavRenderSink::Layout takeLayout (OptionReader& options)
    {
        const auto buses = options.takeFlagWithOptionalValue ("--buses", "files");
        if (! buses)
            return WavRenderSink::Layout::StereoMix;
        if (*buses == "files")
            return WavRenderSink::Layout::FilePerBus;
        if (*buses == "multichannel")
            return WavRenderSink::Layout::AllChannels;
        throw ToolError::usage ("--buses takes \"files\" (one stereo file per bus) or \"multichannel\" (one 16-channel file), not \"" + *buses + "\"");
    }

    int takeBits (OptionReader& options)
    {
        const bool asFloat = options.takeFlag ("--float");
        const int bits = options.takeInteger ("--bits", 24, 16, 24);
        if (bits != 16 && bits != 24)
            throw ToolError::usage ("--bits must be 16 or 24 (use --float for 32-bit float)");
        return asFloat ? 32 : bits;
    }

    void printSummary (const OfflineRenderer::Result& result, double rate, const WavRenderSink& sink)
    {
        const double seconds = result.getSeconds (rate);
        const double tailSeconds = static_cast<double> (result.totalSamples - result.songSamples) / rate;
        std::printf ("length      %.3f s (%lld samples at %g Hz; song %.3f s, release tail %.3f s%s)\n",
                     seconds, static_cast<long long> (result.totalSamples), rate,
                     static_cast<double> (result.songSamples) / rate, tailSeconds,
                     result.tailCut ? ", cut at --tail-max with voices still sounding" : "");
        std::printf ("%s\n", levelLine ("mix         ", result.mix).c_str());
        for (int bus = 0; bus < OfflineRenderer::numBuses; ++bus)
        {
            const auto& meter = result.buses[static_cast<std::size_t> (bus)];
            if (! meter.isSilent())
                std::printf ("%s\n", levelLine (("Output " + std::to_string (bus + 1) + "    ").c_str(), meter).c_str());
        }
        std::printf ("voices      %zu at peak\n", result.peakVoices);
        std::printf ("speed       %.1fx real time (%.3f s)\n", result.getSpeed (rate), result.wallSeconds);
        for (const auto& file : sink.getFiles())
            std::printf ("wrote       %s\n", file.getFullPathName().toRawUTF8());
    }
}

void Commands::render (const juce::ArgumentList& arguments)
{
    OptionReader options (arguments);
    const auto midiPath = required (options, "--midi", renderUsage);
    const auto outPath = required (options, "--out", renderUsage);
    OfflineRenderer::Settings settings;
    settings.sampleRate = options.takeInteger ("--rate", 48000, minimumRate, maximumRate);
    settings.blockSize = options.takeInteger ("--block", 512, 1, maximumBlock);
    settings.tailMaxSeconds = options.takeNumber ("--tail-max", 30.0, 0.0, maximumTailSeconds);
    const int bits = takeBits (options);
    const auto layout = takeLayout (options);
    auto multi = loadInstrument (options);
    if (const auto extra = options.finish(); ! extra.empty())
        throw ToolError::usage ("unexpected argument \"" + extra.front() + "\" (see zentraphine help)");

    const auto song = MidiSong::load (resolve (midiPath));
    WavRenderSink sink (resolve (outPath), layout, { settings.sampleRate, bits }, OfflineRenderer::numBuses);

    const bool showProgress = song.getLengthSeconds() > progressThresholdSeconds && ProgressBar::isTerminal (2);
    ProgressBar bar (std::cerr, showProgress);
    OfflineRenderer renderer (std::move (multi), song, settings);
    const auto result = renderer.render (sink, [&] (std::int64_t done, std::int64_t total, bool inTail)
    {
        bar.update (done, total, inTail ? "release tail" : "song", static_cast<double> (done) / settings.sampleRate);
    });
    bar.finish();

    sink.commit();
    printSummary (result, settings.sampleRate, sink);
}

void Commands::program (const juce::ArgumentList& arguments)
{
    OptionReader options (arguments);
    const auto outPath = required (options, "--out", programUsage);
    ProgramBuilder::Options builderOptions;
    builderOptions.startKey = options.takeInteger ("--start-key", ProgramBuilder::defaultStartKey, 0, 127);
    builderOptions.mapNames = options.takeFlag ("--map-names");
    const auto files = options.finish();
    if (files.empty())
        throw ToolError::usage ("no WAV files given (see zentraphine help)");

    ProgramBuilder builder (builderOptions);
    for (const auto& file : files)
        builder.addFile (file);
    for (const auto& message : builder.getMessages())
        std::cerr << "zentraphine: " << message << "\n";
    if (builder.getNumZones() == 0)
        throw ToolError ("no zones: none of the " + std::to_string (files.size()) + " files could be read as a WAV file; "
                         + resolve (outPath).getFullPathName().toStdString() + " not written");

    const auto part = builder.build();
    const auto text = Persistence::writeProgramDocument (*part);
    if (text.empty())
        throw ToolError::aboutFile (resolve (outPath).getFullPathName().toStdString(), "not written: the program document came out empty");
    AtomicFileWriter::writeBytes (resolve (outPath), text.data(), text.size());

    DocumentInfo::describeProgram (std::cout, resolve (outPath).getFullPathName().toStdString(), *part);
}

void Commands::info (const juce::ArgumentList& arguments)
{
    OptionReader options (arguments);
    const auto files = options.finish();
    if (files.size() != 1)
        throw ToolError::usage ("give one document (see zentraphine help)");

    const auto file = resolve (files.front());
    const auto document = DocumentLoader::load (file);
    const auto name = file.getFullPathName().toStdString();
    if (document.kind == DocumentLoader::Kind::Multi)
        DocumentInfo::describeMulti (std::cout, name, *document.multi);
    else
        DocumentInfo::describeProgram (std::cout, name, *document.program);
}

void Commands::makeDemo (const juce::ArgumentList& arguments)
{
    OptionReader options (arguments);
    const auto multiPath = options.takeValue ("--multi");
    const auto wavesPath = options.takeValue ("--waves");
    const auto midiPath = options.takeValue ("--midi");
    const int bars = options.takeInteger ("--bars", 8, 1, 256);
    const double tempo = options.takeNumber ("--tempo", 112.0, 20.0, 400.0);
    options.finish();

    if (multiPath)
    {
        const auto text = Persistence::writeMultiDocument (*DemoMaker::makeMulti());
        AtomicFileWriter::writeBytes (resolve (*multiPath), text.data(), text.size());
    }
    if (wavesPath)
        DemoMaker::writeWaves (resolve (*wavesPath));
    if (midiPath)
    {
        juce::MemoryOutputStream bytes;
        if (! DemoMaker::makeSong (bars, tempo).writeTo (bytes, 1))
            throw ToolError::aboutFile (*midiPath, "the MIDI file could not be made");
        AtomicFileWriter::writeBytes (resolve (*midiPath), bytes.getData(), bytes.getDataSize());
    }
}

} // namespace ZentraphineTool
