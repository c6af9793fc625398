/*
 * Carries out the tool's commands: rendering a song to WAV, building program and multi documents,
 * describing a document and making demo files. A command takes its options from an OptionReader,
 * and finish() then hands back the arguments that remain, which are either the input files or, for
 * render, an error. Commands that read files and write a result check the output against the
 * inputs before loading anything, and write it only once the work has succeeded. Problems are
 * thrown as ToolError; results go to stdout, while warnings and the progress bar go to stderr.
 */
#include "tools/zentraphine/Commands.h"

#include "engine/core/RenderWorkers.h"

#include "engine/core/EngineConstants.h"
#include "tools/zentraphine/DemoMaker.h"
#include "tools/zentraphine/DocumentInfo.h"
#include "tools/zentraphine/DocumentLoader.h"
#include "tools/zentraphine/AtomicFileWriter.h"
#include "tools/zentraphine/MidiSong.h"
#include "tools/zentraphine/OfflineRenderer.h"
#include "tools/zentraphine/OptionReader.h"
#include "tools/zentraphine/ProgramBuilder.h"
#include "tools/zentraphine/ProgressBar.h"
#include "tools/zentraphine/SameFileCheck.h"
#include "tools/zentraphine/SoundFontCommands.h"
#include "tools/zentraphine/ToolError.h"
#include "tools/zentraphine/WavRenderSink.h"

#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/zone/Zone.h"
#include "engine/documents/DocumentWriter.h"

#include <cmath>
#include <optional>
#include <cstdio>
#include <iostream>

namespace ZentraphineTool
{

// The limits and defaults in these usage and help texts are written out by hand. A change to the
// constants below, or to a default in a command's body, has to be repeated here.
const char* Commands::renderUsage =
    "render (--multi SONG.xml | --program PRG.xml [--channel N] | --soundfont FONT.sf2) --midi SONG.mid --out SONG.wav\n"
    "       [--rate 48000] [--block 512] [--threads N] [--interpolation none|linear|cubic]\n"
    "       [--tail-max 30] [--max-length 14400] [--bits 24 | --float]\n"
    "       [--buses[=files|multichannel]]";
const char* Commands::programUsage =
    "program --out PRG.xml [--start-key 60] [--map-names] [--middle-c C3|C4] [--no-smpl-root]\n"
    "        [--play-mode MODE] [--attack S] [--decay S] [--sustain L] [--release S]\n"
    "        [--output N] [--gain DB] [--pan P] [--] A.wav B.wav ...";
const char* Commands::multiUsage = "multi --out MULTI.xml CHANNEL=PRG.xml ... (e.g. 1=piano.xml 10=drums.xml)";
const char* Commands::infoUsage = "info [--middle-c C3|C4] FILE.xml";

const char* Commands::renderHelp =
    "Plays a Standard MIDI File (format 0 or 1) through a multi, or through a program on one\n"
    "MIDI channel, with the plug-in's own processor, and writes a WAV file.\n"
    "\n"
    "  --multi FILE       the multi document to play (every part on its own channel)\n"
    "  --program FILE     a program document instead, played on --channel (1 to 16, default 1)\n"
    "  --soundfont FILE   a SoundFont 2 bank instead: each channel plays the preset its first program\n"
    "                     change names (with the bank select before it), channel 10 the drum bank 128\n"
    "  --midi FILE        the song\n"
    "  --out FILE.wav     the WAV file to write (replaced only when the render succeeded)\n"
    "  --rate HZ          sample rate, 8000 to 384000 (default 48000)\n"
    "  --block N          block size the processor runs with, 1 to 8192 (default 512)\n"
    "  --threads N        threads each block renders on, 1 to 16 (default: the machine's hardware threads,\n"
    "                     at most 8); the output is the same for every N\n"
    "  --interpolation M  read every zone's wave with none, linear or cubic interpolation\n"
    "                     (default: as each zone says; a bank's zones read without)\n"
    "  --bits 16|24       integer sample width (default 24); --float writes 32-bit float instead\n"
    "  --buses            one stereo file per output bus (NAME-out1.wav ... NAME-out8.wav);\n"
    "                     --buses=multichannel one 16-channel file; default the stereo mix of all\n"
    "  --tail-max S       the release tail after the song ends lasts until every voice has ended,\n"
    "                     at most S seconds (0 to 3600, default 30)\n"
    "  --max-length S     refuse a song longer than S seconds (default 14400, 4 hours)";
// The start key's default and the longest envelope time come from ProgramBuilder's constants, and
// the gain range from the two constants below, so this text must follow them.
const char* Commands::programHelp =
    "Makes a program document from WAV files as dropping them on the editor's keyboard does:\n"
    "one zone per file, on consecutive keys from --start-key (default 60), velocities 0-127.\n"
    "Files that are not readable WAV files are skipped (and said so); the keys end at 127.\n"
    "A file whose smpl chunk holds a loop becomes a Loop zone, the others Standard; a smpl\n"
    "chunk's MIDI unity note is the zone's root, and such zones split the keyboard between them.\n"
    "Files named alike but for a velocity mark (Snare_v1.wav, Snare_v2.wav; also vl, vel, velo,\n"
    "velocity) are layers of one sound: one key, velocities 0-127 split evenly in their order.\n"
    "Files named alike but for a round robin mark (Snare_rr1.wav, Snare_rr2.wav) take turns on\n"
    "one key, note by note, in the order of their numbers.\n"
    "\n"
    "  --out FILE.xml     the program document to write\n"
    "  --start-key N      the first key, 0 to 127 (default 60)\n"
    "  --map-names        take the root key from a note name or number in the file name\n"
    "                     (Piano_C#3.wav, kick-36.wav; over a smpl chunk's note) and split the\n"
    "                     keyboard between the roots\n"
    "  --middle-c C3|C4   how note names count octaves: note 60 is C3 (default, as the editor\n"
    "                     shows it) or C4\n"
    "  --no-smpl-root     leave the smpl chunks' unity notes alone (consecutive keys)\n"
    "  --play-mode MODE   Standard, Loop, Shot or LoopUntilRelease for every zone\n"
    "  --attack S, --decay S, --release S\n"
    "                     the amplitude envelope's times in seconds, 0 to 10 (default 0)\n"
    "  --sustain L        its sustain level, 0 to 1 (default 1)\n"
    "  --output N         the output bus, 1 to 8 (default 1)\n"
    "  --gain DB          the zones' gain in dB, -96 to 12 (default 0)\n"
    "  --pan P            the zones' pan, -100 (left) to 100 (right) (default 0)\n"
    "  --                 ends the options: every argument after it is a file";
const char* Commands::multiHelp =
    "Builds a multi document from program documents, each on the MIDI channel named before it:\n"
    "the channel's part takes the program as the editor's \"Import prg..\" does. Channels not\n"
    "named stay empty.\n"
    "\n"
    "  --out FILE.xml     the multi document to write\n"
    "  CHANNEL=FILE.xml   a program for a channel, 1 to 16 (each channel once)";
const char* Commands::infoHelp =
    "Lists the parts and zones of a program or multi document: per zone its name, keys,\n"
    "velocities, root, play mode, output bus, layer and wave. Zones the document holds but\n"
    "that cannot be played (a damaged wave) are reported on stderr.\n"
    "\n"
    "  --middle-c C3|C4   note names with note 60 as C3 (default) or C4";

namespace
{
    // Ranges given to OptionReader along with the option's name; the code after it relies on
    // values lying inside them.
    constexpr int minimumRate = 8000;
    constexpr int maximumRate = 384000;
    constexpr int maximumBlock = 8192;
    constexpr double maximumTailSeconds = 3600.0;
    // Four hours, 14400 seconds. It guards against a render of unexpected length, and --max-length
    // can raise or lower it.
    constexpr double defaultMaximumSongSeconds = 4 * 3600.0;
    // A song of one second or less is rendered without a progress bar.
    constexpr double progressThresholdSeconds = 1.0;
    // A zone's gain as the editor's Output section offers it.
    constexpr double minimumGainDecibels = -96.0;
    constexpr double maximumGainDecibels = 12.0;

    // A relative path counts from the folder the tool was started in; an absolute path is taken as
    // it stands, because getChildFile returns it unchanged.
    juce::File resolve (const std::string& path)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path));
    }

    std::string pathOf (const juce::File& file) { return file.getFullPathName().toStdString(); }

    // Takes an option the command cannot do without. The command's name serves only to point the
    // error at the right help text.
    std::string required (OptionReader& options, const std::string& option, const char* command)
    {
        if (auto value = options.takeValue (option))
            return *value;
        throw ToolError::usage ("missing " + option + " (see zentraphine " + command + " --help)");
    }

    // For commands that take no plain arguments. It must run after every option has been taken,
    // since options not yet taken would still be among what is left. Only the first leftover is
    // named.
    void refuseLeftovers (const std::vector<std::string>& leftovers, const char* command)
    {
        if (! leftovers.empty())
            throw ToolError::usage ("unexpected argument \"" + leftovers.front() + "\" (see zentraphine " + command + " --help)");
    }

    /** The files a command writes: each refused when it is not a file the tool
        may replace or when it is one of the inputs; and the name given must end
        in the extension of what is written. */
    void checkOutputs (const std::string& path, const std::vector<juce::File>& targets, const char* extension,
                       const char* what, const SameFileCheck& inputs)
    {
        // The loops are separate so that every target is checked for being writable before the
        // name and the inputs are looked at. The extension is tested on the path as typed, because
        // the targets may be names derived from it.
        for (const auto& target : targets)
            AtomicFileWriter::checkTarget (target);
        // The comparison ignores case, so SONG.WAV is accepted for ".wav".
        if (! resolve (path).hasFileExtension (extension))
            throw ToolError::usage ("--out " + path + ": the output is " + what + "; give it a name ending in " + extension);
        for (const auto& target : targets)
            inputs.checkOutput (target);
    }

    // The case of a single output whose name is the one given: checks it and returns the resolved
    // file, ready to be written.
    juce::File checkedOutput (const std::string& path, const char* extension, const char* what, const SameFileCheck& inputs)
    {
        checkOutputs (path, { resolve (path) }, extension, what, inputs);
        return resolve (path);
    }

    NoteNameMapper::MiddleC takeMiddleC (OptionReader& options)
    {
        // Without the option, note 60 is C3, the way the editor counts. Upper-casing the value
        // lets "c4" pass as well, while the error message quotes it as typed.
        const auto value = options.takeValue ("--middle-c");
        if (! value)
            return NoteNameMapper::MiddleC::C3;
        const auto name = juce::String (*value).toUpperCase();
        if (name == "C3")
            return NoteNameMapper::MiddleC::C3;
        if (name == "C4")
            return NoteNameMapper::MiddleC::C4;
        throw ToolError::usage ("--middle-c takes C3 (note 60 is C3, as the editor counts) or C4 (note 60 is C4), not \"" + *value + "\"");
    }

    SamplerEngine::PlayMode takePlayMode (const std::string& text)
    {
        // The names are compared without regard to case against those Zone itself gives its modes,
        // so "loopuntilrelease" finds LoopUntilRelease. A new mode would be accepted without a
        // change here, but the error text and the help list the modes by hand.
        const auto wanted = juce::String (text).toLowerCase();
        for (const auto mode : SamplerEngine::Zone::getPlayModes())
            if (juce::String (SamplerEngine::Zone::playModeName (mode)).toLowerCase() == wanted)
                return static_cast<SamplerEngine::PlayMode> (mode);
        throw ToolError::usage ("--play-mode takes Standard, Loop, Shot or LoopUntilRelease, not \"" + text + "\"");
    }

    std::optional<double> takeOptionalNumber (OptionReader& options, const std::string& option, double minimum, double maximum)
    {
        // An absent option stays empty instead of turning into a number, so "not given" differs
        // from an explicit 0. The 0.0 passed as default below is not used, because the option is
        // known to be present.
        if (! options.has (option))
            return std::nullopt;
        return options.takeNumber (option, 0.0, minimum, maximum);
    }

    ProgramBuilder::Shaping takeShaping (OptionReader& options)
    {
        // Each setting remains empty unless its option was given, which is also how
        // describeShaping() knows what to mention.
        ProgramBuilder::Shaping shaping;
        if (const auto mode = options.takeValue ("--play-mode"))
            shaping.playMode = takePlayMode (*mode);
        shaping.attackSeconds = takeOptionalNumber (options, "--attack", 0.0, ProgramBuilder::longestSegmentSeconds);
        shaping.decaySeconds = takeOptionalNumber (options, "--decay", 0.0, ProgramBuilder::longestSegmentSeconds);
        shaping.sustainLevel = takeOptionalNumber (options, "--sustain", 0.0, 1.0);
        shaping.releaseSeconds = takeOptionalNumber (options, "--release", 0.0, ProgramBuilder::longestSegmentSeconds);
        // Buses count from 1 on the command line and from 0 inside, so --output 2 is stored as 1;
        // describeShaping() adds the 1 back.
        if (options.has ("--output"))
            shaping.outputBus = options.takeInteger ("--output", 1, 1, OfflineRenderer::numBuses) - 1;
        shaping.gainDecibels = takeOptionalNumber (options, "--gain", minimumGainDecibels, maximumGainDecibels);
        shaping.panPercent = takeOptionalNumber (options, "--pan", -100.0, 100.0);
        return shaping;
    }

    /** "attack 0.01 s, release 0.5 s, Output 2, gain -6 dB": the settings given for every zone. */
    std::string describeShaping (const ProgramBuilder::Shaping& shaping)
    {
        std::vector<std::string> parts;
        // Adds a setting only when it holds a value, with its unit attached: attack at 0.01
        // becomes "attack 0.01 s". An explicit 0 is listed too, since the test is for presence and
        // not for the value.
        const auto add = [&] (const char* name, const std::optional<double>& value, const char* unit)
        {
            if (value)
                parts.push_back (std::string (name) + " " + juce::String (*value).toStdString() + unit);
        };
        if (shaping.playMode)
            parts.push_back (std::string ("play mode ") + SamplerEngine::Zone::playModeName (static_cast<std::int32_t> (*shaping.playMode)));
        add ("attack", shaping.attackSeconds, " s");
        add ("decay", shaping.decaySeconds, " s");
        add ("sustain", shaping.sustainLevel, "");
        add ("release", shaping.releaseSeconds, " s");
        if (shaping.outputBus)
            parts.push_back ("Output " + std::to_string (*shaping.outputBus + 1));
        add ("gain", shaping.gainDecibels, " dB");
        add ("pan", shaping.panPercent, " %");
        std::string text;
        // The separator goes before each part except the first, so with no settings the text is
        // empty and program() leaves out its "every zone" line.
        for (const auto& part : parts)
            text += (text.empty() ? "" : ", ") + part;
        return text;
    }

    std::string decibels (double gain)
    {
        // Silence has no finite level in decibels and gets a fixed text. The number takes six
        // characters in each case, so the columns of the summary line up: "  -inf", "  -6.0", and
        // "  +1.5" with a plus sign for levels above full scale.
        const double db = LevelMeter::toDecibels (gain);
        if (! std::isfinite (db))
            return "  -inf dBFS";
        char text[32];
        std::snprintf (text, sizeof (text), db > 0.0 ? "%+6.1f dBFS" : "%6.1f dBFS", db);
        return text;
    }

    /** A length in the unit that fits it: "5.0 s", "12 min 5 s", "4.0 hours". */
    std::string durationText (double seconds)
    {
        char text[64];
        // Minutes and seconds are cut, not rounded: 3599.9 reads "59 min 59 s" and cannot become
        // "59 min 60 s". For 725 seconds, 725 / 60 is cut to 12 and the remainder is 5.
        if (seconds < 60.0)
            std::snprintf (text, sizeof (text), "%.1f s", seconds);
        else if (seconds < 3600.0)
            std::snprintf (text, sizeof (text), "%d min %d s", static_cast<int> (seconds / 60.0),
                           static_cast<int> (std::fmod (seconds, 60.0)));
        else
            std::snprintf (text, sizeof (text), "%.1f hours", seconds / 3600.0);
        return text;
    }

    // Shared by the mix and the single buses. The label brings its own padding, so labels of equal
    // width keep the levels in one column.
    std::string levelLine (const char* label, const LevelMeter& meter)
    {
        return std::string (label) + "peak " + decibels (meter.getPeak()) + ", RMS " + decibels (meter.getRms());
    }

    /** A document read for a command: its zones dropped while reading are told on stderr. */
    DocumentLoader::Document loadDocument (const juce::File& file, std::optional<DocumentLoader::Kind> kind,
                                           const std::string& otherKindHint = {})
    {
        // Without a kind, either sort of document may be loaded, and the caller has to look at the
        // document's kind before using its multi or program. The hint is passed on for the case
        // that the file is of the other kind.
        auto document = DocumentLoader::load (file, kind, otherKindHint);
        DocumentLoader::reportDropped (std::cerr, file, document);
        return document;
    }

    /** The multi to render: a multi document, or a program placed on one channel. */
    std::unique_ptr<SamplerEngine::Multi> loadInstrument (const std::optional<std::string>& multiPath,
                                                          const std::optional<std::string>& programPath, int channel)
    {
        // One of the two paths must be set: with no multi path, the program path is used without a
        // test. render() ensures this by demanding exactly one source and by not coming here for a
        // SoundFont.
        if (multiPath)
            return std::move (loadDocument (resolve (*multiPath), DocumentLoader::Kind::Multi).multi);

        auto part = std::move (loadDocument (resolve (*programPath), DocumentLoader::Kind::Program).program);
        // A new multi in which only one part is replaced. Parts count from 0 and channels from 1,
        // so channel 10 is part 9.
        auto multi = std::make_unique<SamplerEngine::Multi>();
        multi->setPart (static_cast<std::size_t> (channel - 1), std::move (part));
        return multi;
    }

    WavRenderSink::Layout takeLayout (OptionReader& options)
    {
        // There are three cases: no option gives nothing and means the stereo mix, a bare --buses
        // counts as "files", and --buses=TEXT gives the text to compare.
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
        // Both options are taken before they are compared, so giving them together is reported as
        // a conflict even when the width is 32 or not a number.
        const bool asFloat = options.takeFlag ("--float");
        const auto bitsText = options.takeValue ("--bits");
        if (asFloat && bitsText)
            throw ToolError::usage ("--float and --bits " + *bitsText + " cannot go together: --float writes 32-bit float samples");
        if (asFloat)
            return 32;
        if (! bitsText)
            return 24;
        if (*bitsText != "16" && *bitsText != "24")
            throw ToolError::usage ("--bits must be 16 or 24, not \"" + *bitsText + "\" (use --float for 32-bit float)");
        // The text is known to be 16 or 24 by now, so stoi cannot throw.
        return std::stoi (*bitsText);
    }

    void printSummary (const OfflineRenderer::Result& result, double rate, const WavRenderSink& sink)
    {
        const double seconds = result.getSeconds (rate);
        // The tail is what was rendered beyond the song's own samples: 120000 samples in all with
        // a song of 96000 at 48000 Hz leave a tail of 0.5 s.
        const double tailSeconds = static_cast<double> (result.totalSamples - result.songSamples) / rate;
        std::printf ("length      %.3f s (%lld samples at %g Hz; song %.3f s, release tail %.3f s%s)\n",
                     seconds, static_cast<long long> (result.totalSamples), rate,
                     static_cast<double> (result.songSamples) / rate, tailSeconds,
                     result.tailCut ? ", cut at --tail-max with voices still sounding" : "");
        std::printf ("%s\n", levelLine ("mix         ", result.mix).c_str());
        // Only buses that carried sound get a line, numbered from 1 as in the options.
        for (int bus = 0; bus < OfflineRenderer::numBuses; ++bus)
        {
            const auto& meter = result.buses[static_cast<std::size_t> (bus)];
            if (! meter.isSilent())
                std::printf ("%s\n", levelLine (("Output " + std::to_string (bus + 1) + "    ").c_str(), meter).c_str());
        }
        std::printf ("voices      %zu at peak\n", result.peakVoices);
        if (result.mix.isSilent())
            std::printf ("silent      no zone sounded: the song's notes found none on their channels\n");
        std::printf ("speed       %.1fx real time (%.3f s)\n", result.getSpeed (rate), result.wallSeconds);
        const auto files = sink.getFiles();
        const auto clipped = sink.getClippedSamples();
        // The two lists run in parallel: clipped[i] counts the samples cut in files[i]. A file
        // without clipping gets just its "wrought" line's path and no advice.
        for (std::size_t i = 0; i < files.size(); ++i)
        {
            std::printf ("wrote       %s\n", files[i].getFullPathName().toRawUTF8());
            if (clipped[i] > 0)
                std::printf ("clipped     %lld samples beyond full scale, cut to it in this %d-bit file: render with --float\n"
                             "            to keep them, or lower the zones' gain (the editor's Output section, or\n"
                             "            zentraphine program --gain)\n",
                             static_cast<long long> (clipped[i]), sink.getFormat().bitsPerSample);
        }
    }

    void writeDocument (const juce::File& target, const std::string& text, const char* what)
    {
        // Refusing here, before the writer is created, keeps an existing file from being replaced
        // by an empty one.
        if (text.empty())
            throw ToolError::aboutFile (pathOf (target), std::string ("not written: the ") + what + " document came out empty");
        AtomicFileWriter::writeBytes (target, text.data(), text.size());
    }

    /** "1=piano.xml": the channel (1 to 16) and the file. */
    std::pair<int, std::string> channelAndFile (const std::string& argument)
    {
        // The split is at the first equals sign, so later ones belong to the file name:
        // "1=a=b.xml" is channel 1 and the file a=b.xml. Without an equals sign the channel text
        // stays empty and is refused below.
        const auto equals = argument.find ('=');
        const juce::String channelText (argument.substr (0, equals == std::string::npos ? 0 : equals));
        const int channel = channelText.getIntValue();
        // getIntValue reads leading digits and ignores what follows, so "1x" would pass as 1
        // without the test for digits. The limit of two characters also keeps long numbers from
        // overflowing; "01" is accepted as 1, while "001", "0" and "17" are refused.
        if (equals == std::string::npos || equals + 1 == argument.size() || ! channelText.containsOnly ("0123456789")
            || channelText.isEmpty() || channelText.length() > 2 || channel < 1 || channel > SamplerEngine::partCount)
            throw ToolError::usage ("\"" + argument + "\" is not CHANNEL=PROGRAM.xml with a channel from 1 to 16 (see zentraphine multi --help)");
        return { channel, argument.substr (equals + 1) };
    }
}

void Commands::render (const juce::ArgumentList& arguments)
{
    // The order matters throughout: take all options, settle conflicts between them, check the
    // outputs, load the inputs, check the song, and only then create the sink. A mistake in the
    // arguments is thus reported before any large file is read.
    OptionReader options (arguments);
    const auto midiPath = required (options, "--midi", "render");
    const auto outPath = required (options, "--out", "render");
    OfflineRenderer::Settings settings;
    settings.sampleRate = options.takeInteger ("--rate", 48000, minimumRate, maximumRate);
    settings.blockSize = options.takeInteger ("--block", 512, 1, maximumBlock);
    // The same file for every count, so the default is the machine's: a block
    // with few voices stays on one thread anyway (ParallelRender).
    settings.threads = options.takeInteger ("--threads", static_cast<int> (SamplerEngine::RenderWorkers::machineThreads()), 1,
                                            static_cast<int> (SamplerEngine::RenderWorkers::maxThreads));
    settings.tailMaxSeconds = options.takeNumber ("--tail-max", 30.0, 0.0, maximumTailSeconds);
    // A limit of 0 is allowed and refuses any song that has a length. The value is compared with
    // the song once it has been loaded, below.
    const double maximumSongSeconds = options.takeNumber ("--max-length", defaultMaximumSongSeconds, 0.0, 1.0e7);
    const int bits = takeBits (options);
    const auto layout = takeLayout (options);
    const auto multiPath = options.takeValue ("--multi");
    const auto programPath = options.takeValue ("--program");
    const auto channelText = options.takeValue ("--channel");
    const auto fontPath = options.takeValue ("--soundfont");
    const auto interpolationText = options.takeValue ("--interpolation");
    // Empty means that the zones keep their own setting; a value replaces it in each zone after
    // loading.
    std::optional<SamplerEngine::Interpolation> interpolation;
    if (interpolationText)
    {
        const auto name = juce::String (*interpolationText).toLowerCase();
        if (name == "none")
            interpolation = SamplerEngine::Interpolation::None;
        else if (name == "linear")
            interpolation = SamplerEngine::Interpolation::Linear;
        else if (name == "cubic")
            interpolation = SamplerEngine::Interpolation::Cubic;
        else
            throw ToolError::usage ("--interpolation " + *interpolationText + ": give none, linear or cubic");
    }
    // Each has_value() counts as 0 or 1, so a sum of 0 means that no source was given and 2 or 3
    // that several were.
    if (int (multiPath.has_value()) + int (programPath.has_value()) + int (fontPath.has_value()) != 1)
        throw ToolError::usage ("give exactly one of --multi, --program and --soundfont (see zentraphine render --help)");
    if (fontPath && channelText)
        throw ToolError::usage ("--channel goes with --program: a bank plays every channel of the song");
    if (multiPath && channelText)
        throw ToolError::usage ("--channel goes with --program: a multi plays every part on its own channel");
    // The channel was taken as text first, so a misplaced --channel gets the messages above even
    // when its value is out of range. It is turned into a number only where it applies, and a
    // program without it plays on channel 1.
    const int channel = channelText ? OptionReader::parseInteger ("--channel", *channelText, 1, 16) : 1;
    refuseLeftovers (options.finish(), "render");

    SameFileCheck inputs;
    // The MIDI path is wrapped in an optional so that the list has one type; sources that were not
    // given are skipped.
    for (const auto& input : { std::optional<std::string> (midiPath), multiPath, programPath, fontPath })
        if (input)
            inputs.addInput (resolve (*input));
    const auto out = resolve (outPath);
    // The stereo mix and the multichannel file use the name as given. With a file per bus that
    // name is not written itself: each bus gets a name derived from it, and each of those is
    // checked.
    std::vector<juce::File> targets { out };
    if (layout == WavRenderSink::Layout::FilePerBus)
    {
        targets.clear();
        for (int bus = 0; bus < OfflineRenderer::numBuses; ++bus)
            targets.push_back (WavRenderSink::busFile (out, bus));
    }
    checkOutputs (outPath, targets, ".wav", "a WAV file", inputs);

    // The song comes first because a SoundFont's multi is made for it: the presets depend on the
    // program changes the song holds.
    const auto song = MidiSong::load (resolve (midiPath));
    auto multi = fontPath ? SoundFontCommands::multiForSong (resolve (*fontPath), song)
                          : loadInstrument (multiPath, programPath, channel);
    // Overrides each zone of each part, whichever of the three sources the multi came from.
    if (interpolation)
        for (std::size_t index = 0; index < multi->getNumParts(); ++index)
            for (const auto& zone : multi->getPart (index)->getZones())
                zone->setInterpolation (*interpolation);
    // A song exactly as long as the limit is rendered. This and the next check come before the
    // sink is created, so a refusal has not begun any output.
    if (song.getLengthSeconds() > maximumSongSeconds)
        throw ToolError::aboutFile (pathOf (resolve (midiPath)), "the song lasts " + durationText (song.getLengthSeconds())
                                    + ", longer than --max-length " + juce::String (maximumSongSeconds).toStdString()
                                    + " s; nothing rendered (raise --max-length to render it)");
    if (song.getEvents().empty())
        throw ToolError::aboutFile (pathOf (resolve (midiPath)), "the song is empty: it holds no notes or other channel events, "
                                    "so there is nothing to render; nothing written");
    WavRenderSink sink (out, layout, { settings.sampleRate, bits }, OfflineRenderer::numBuses);

    // Descriptor 2 is stderr, the stream the bar is drawn on, so redirecting stdout leaves the bar
    // visible and redirecting stderr turns it off.
    const bool showProgress = song.getLengthSeconds() > progressThresholdSeconds && ProgressBar::isTerminal (2);
    ProgressBar bar (std::cerr, showProgress);
    // The renderer takes over the multi, which must not be used here afterwards.
    OfflineRenderer renderer (std::move (multi), song, settings);
    // The callback gets the progress in samples; dividing by the sample rate turns it into the
    // seconds shown beside the bar.
    const auto result = renderer.render (sink, [&] (std::int64_t done, std::int64_t total, bool inTail)
    {
        bar.update (done, total, inTail ? "release tail" : "song", static_cast<double> (done) / settings.sampleRate);
    });
    bar.finish();

    // Reached only when the render returned without an exception. The summary follows the commit
    // because it says which files were written.
    sink.commit();
    printSummary (result, settings.sampleRate, sink);
}

void Commands::program (const juce::ArgumentList& arguments)
{
    OptionReader options (arguments);
    const auto outPath = required (options, "--out", "program");
    ProgramBuilder::Options builderOptions;
    builderOptions.startKey = options.takeInteger ("--start-key", ProgramBuilder::defaultStartKey, 0, 127);
    builderOptions.mapNames = options.takeFlag ("--map-names");
    // The flag switches the roots off, so its value is turned round: without it the smpl chunks'
    // notes are used.
    builderOptions.smplRoots = ! options.takeFlag ("--no-smpl-root");
    builderOptions.middleC = takeMiddleC (options);
    builderOptions.shaping = takeShaping (options);
    // Here the remaining arguments are the WAV files, in the order given, which is also the order
    // in which they are added to the builder.
    const auto files = options.finish();
    if (files.empty())
        throw ToolError::usage ("no WAV files given (see zentraphine program --help)");

    SameFileCheck inputs;
    for (const auto& file : files)
        inputs.addInput (resolve (file));
    // All inputs are registered first, so that the output can be compared with each of them before
    // a single file is read.
    const auto out = checkedOutput (outPath, ".xml", "a program document", inputs);

    ProgramBuilder builder (builderOptions);
    for (const auto& file : files)
        builder.addFile (file);
    // Printed before the checks below can throw, so the user sees why files were skipped even when
    // no document is made.
    for (const auto& message : builder.getMessages())
        std::cerr << "zentraphine: " << message << "\n";
    // One file without a key stops the whole command, so no partial document is written. Three
    // plain files from --start-key 126 take keys 126 and 127, and the third is named in the error.
    if (const auto& unplaced = builder.getFilesWithoutKey(); ! unplaced.empty())
        throw ToolError::usage (std::to_string (unplaced.size()) + (unplaced.size() == 1 ? " file gets" : " files get")
                                + " no key: from --start-key "
                                + std::to_string (builderOptions.startKey) + " the keys run out at 127 before "
                                + unplaced.front() + "; " + pathOf (out) + " not written (give a lower --start-key)");
    // Files that cannot be read are skipped one by one; only when none is left is that an error.
    if (builder.getNumZones() == 0)
        throw ToolError ("no zones: none of the " + std::to_string (files.size()) + " files could be read as a WAV file; "
                         + pathOf (out) + " not written");

    // The part is kept after writing, because the listing at the end describes it directly instead
    // of reading the file back.
    const auto part = builder.build();
    writeDocument (out, SamplerEngine::writeProgramDocument (*part), "program");

    std::cout << "note names: key 60 is " << NoteNameMapper::middleCName (builderOptions.middleC) << "\n";
    for (const auto& note : builder.getRootNotes())
        std::cout << "root of " << note << "\n";
    // Repeats the settings from the options, so the user can see what was applied to all zones; it
    // is left out when there were none.
    if (const auto settings = describeShaping (builderOptions.shaping); ! settings.empty())
        std::cout << "every zone: " << settings << "\n";
    DocumentInfo::describeProgram (std::cout, pathOf (out), *part, builderOptions.middleC);
}

void Commands::multi (const juce::ArgumentList& arguments)
{
    OptionReader options (arguments);
    const auto outPath = required (options, "--out", "multi");
    // Every argument that is not an option must be a CHANNEL=FILE pair, and channelAndFile()
    // refuses the others.
    const auto assignments = options.finish();
    if (assignments.empty())
        throw ToolError::usage ("no programs given (see zentraphine multi --help)");

    SameFileCheck inputs;
    std::vector<std::pair<int, std::string>> programs;
    for (const auto& argument : assignments)
    {
        auto assignment = channelAndFile (argument);
        // Compares with the pairs accepted so far. Since duplicates are refused and channels end
        // at 16, the list stays short enough for a plain search. The same file may be given for
        // several channels.
        for (const auto& earlier : programs)
            if (earlier.first == assignment.first)
                throw ToolError::usage ("channel " + std::to_string (assignment.first) + " is given more than once");
        inputs.addInput (resolve (assignment.second));
        programs.push_back (std::move (assignment));
    }
    // Comes after the loop, when all program files are known as inputs, and before the first of
    // them is loaded.
    const auto out = checkedOutput (outPath, ".xml", "a multi document", inputs);

    auto multi = std::make_unique<SamplerEngine::Multi>();
    // Channel 1 goes to part 0. The document is a temporary from which only the program is moved
    // out, and the hint explains the error when someone gives a multi instead.
    for (const auto& [channel, path] : programs)
        multi->setPart (static_cast<std::size_t> (channel - 1),
                        std::move (loadDocument (resolve (path), DocumentLoader::Kind::Program,
                                                 "give a program: a multi is made of one program per channel").program));
    writeDocument (out, SamplerEngine::writeMultiDocument (*multi), "multi");
    DocumentInfo::describeMulti (std::cout, pathOf (out), *multi);
}

void Commands::info (const juce::ArgumentList& arguments)
{
    OptionReader options (arguments);
    // Taken before finish(), so that the option and its value are not counted as documents.
    const auto middleC = takeMiddleC (options);
    const auto files = options.finish();
    if (files.size() != 1)
        throw ToolError::usage ("give one document (see zentraphine info --help)");

    const auto file = resolve (files.front());
    // No kind is asked for, so both are accepted, and the branch below uses the one member that
    // belongs to the kind found.
    const auto document = loadDocument (file, std::nullopt);
    if (document.kind == DocumentLoader::Kind::Multi)
        DocumentInfo::describeMulti (std::cout, pathOf (file), *document.multi, middleC);
    else
        DocumentInfo::describeProgram (std::cout, pathOf (file), *document.program, middleC);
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

    // The three outputs are independent: any combination may be given, and with none of them
    // nothing is written. --bars and --tempo affect only the song.
    if (multiPath)
    {
        const auto text = SamplerEngine::writeMultiDocument (*DemoMaker::makeMulti());
        AtomicFileWriter::writeBytes (resolve (*multiPath), text.data(), text.size());
    }
    if (wavesPath)
        DemoMaker::writeWaves (resolve (*wavesPath));
    if (midiPath)
    {
        // The song is built in memory first, so a failure is reported before the target is
        // touched. The 1 passed to writeTo is the MIDI file format: several tracks played
        // together.
        juce::MemoryOutputStream bytes;
        if (! DemoMaker::makeSong (bars, tempo).writeTo (bytes, 1))
            throw ToolError::aboutFile (*midiPath, "the MIDI file could not be made");
        AtomicFileWriter::writeBytes (resolve (*midiPath), bytes.getData(), bytes.getDataSize());
    }
}

} // namespace ZentraphineTool
