// The saved state is written as a stream: a snapshot of the multi taken under
// the edit lock, then the document written from it zone by zone, each wave's
// text encoded in pieces. These tests hold it to the bytes of the whole tree
// dumped at once (every record's toXml, then xmlToText) for a table of
// documents, and check that the lock is held for the snapshot alone.
#include "engine/documents/DocumentReader.h"
#include "engine/documents/DocumentWriter.h"
#include "engine/core/EngineLock.h"
#include "engine/instrument/Instrument.h"
#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/zone/Zone.h"
#include "persistence/XmlDocument.h"
#include "persistence/XmlOutput.h"
#include "support/AllocationProbe.h"
#include "support/HostileDocuments.h"
#include "support/SineZones.h"
#include "support/TestDocuments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

using namespace SamplerEngine;

namespace
{
    /** The document as the whole tree dumped at once: how every state was written before it streamed. */
    std::string treeDump (const Multi& multi) { return Persistence::xmlToText (multi.toXml()); }
    std::string treeDump (const Part& part) { return Persistence::xmlToText (part.toXml()); }

    /** Equal bytes, or where they first differ (documents are megabytes: no dump of the whole). */
    testing::AssertionResult sameBytes (const std::string& written, const std::string& expected)
    {
        if (written == expected)
            return testing::AssertionSuccess();
        const auto at = static_cast<std::size_t> (std::mismatch (written.begin(), written.begin() + static_cast<std::ptrdiff_t> (std::min (written.size(), expected.size())),
                                                                 expected.begin()).first - written.begin());
        const auto from = at > 60 ? at - 60 : 0;
        return testing::AssertionFailure() << "sizes " << written.size() << " and " << expected.size() << ", first difference at byte " << at
                                           << "\nwritten:  " << testing::PrintToString (written.substr (from, 120))
                                           << "\nexpected: " << testing::PrintToString (expected.substr (from, 120));
    }

    std::unique_ptr<WaveFile> makeWave (std::size_t bytes, std::uint16_t channels = 1, std::uint16_t bits = 16,
                                        std::uint32_t frames = 0xFFFFFFFF)
    {
        std::vector<std::uint8_t> data (bytes);
        for (std::size_t i = 0; i < bytes; ++i)
            data[i] = static_cast<std::uint8_t> ((i * 131 + 7) ^ (i >> 9));
        const auto frameBytes = static_cast<std::size_t> (channels) * (bits / 8);
        if (frames == 0xFFFFFFFF)
            frames = static_cast<std::uint32_t> (frameBytes > 0 ? bytes / frameBytes : 0);
        return std::make_unique<WaveFile> (channels, 44100u, bits, frames, std::move (data), 0, frames, frames > 1);
    }

    std::unique_ptr<Zone> zoneNamed (const std::string& name, std::unique_ptr<WaveFile> wave = makeWave (400))
    {
        return std::make_unique<Zone> (name, std::move (wave), 60, 72, 0);
    }

    /** Multis built in memory, with what a document has trouble holding. */
    std::vector<std::pair<std::string, std::function<std::unique_ptr<Multi>()>>> builtMultis()
    {
        std::vector<std::pair<std::string, std::function<std::unique_ptr<Multi>()>>> multis;
        const auto add = [&multis] (std::string name, std::function<std::unique_ptr<Multi>()> make)
        {
            multis.emplace_back (std::move (name), std::move (make));
        };

        add ("empty parts", [] { return std::make_unique<Multi>(); });
        add ("many zones in batches, large waves between", []
        {
            // 700 small zones make batches of 256 on their threads; each wave
            // past a megabyte of text is written by the saving thread in between.
            auto multi = std::make_unique<Multi>();
            for (int i = 0; i < 700; ++i)
                multi->getPart (3)->addZone (zoneNamed ("zone " + std::to_string (i), makeWave (i % 200 == 150 ? 800'000 : 40 + i % 7)));
            for (int i = 0; i < 70; ++i)
                multi->getPart (9)->addZone (zoneNamed ("other " + std::to_string (i), makeWave (i % 3 == 0 ? 800'000 : 100)));
            return multi;
        });
        add ("names XML cannot hold", []
        {
            auto multi = std::make_unique<Multi>();
            for (const auto* name : { "<sample/>", "a&b \"quoted\" 'single' <data/>", "tab\there\nline\rreturn",
                                      "control \x01\x1f\x7f", "stray Latin-1 \xE9t\xE9", "half \xE2\x82", "U+FFFE \xEF\xBF\xBE",
                                      "]]> --> <!-- &amp; &#38;" })
                multi->getPart (0)->addZone (zoneNamed (name));
            return multi;
        });
        add ("non-ASCII names", []
        {
            auto multi = std::make_unique<Multi>();
            for (const auto* name : { "caf\xC3\xA9 na\xC3\xAFve", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "emoji \xF0\x9F\x8E\xB9",
                                      "\xC2\xA0nbsp\xC2\xA0" })
                multi->getPart (5)->addZone (zoneNamed (name));
            return multi;
        });
        add ("many LFOs, gaps and custom steps", []
        {
            auto multi = std::make_unique<Multi>();
            auto zone = zoneNamed ("lfos");
            auto& lfos = zone->getLfoList();
            for (int i = 0; i < 5; ++i)
                lfos.push_back (i == 2 ? nullptr : std::make_unique<LfoSettings>());
            lfos[1]->setWaveform (LfoWaveform::Custom);
            lfos[1]->setSteps ({ 0.25, -0.5, 1.0, 0.125 });
            lfos[4]->setFrequency (0.1234567);
            lfos[4]->setQuantizeEnabled (true);
            multi->getPart (2)->addZone (std::move (zone));
            return multi;
        });
        add ("records missing and no wave", []
        {
            auto multi = std::make_unique<Multi>();
            auto bare = std::make_unique<Zone>();
            bare->setName ("bare");
            multi->getPart (1)->addZone (std::move (bare));
            multi->getPart (1)->addZone (std::make_unique<Zone> ("no wave", nullptr, 10, 20, 3));
            return multi;
        });
        add ("waves of every length modulo three, an empty one and a short header", []
        {
            auto multi = std::make_unique<Multi>();
            for (const std::size_t bytes : { 0, 1, 2, 3, 4, 5, 49151, 49152, 49153, 300001 })
                multi->getPart (3)->addZone (zoneNamed ("bytes " + std::to_string (bytes), makeWave (bytes, 1, 8)));
            multi->getPart (3)->addZone (zoneNamed ("header promises less", makeWave (1000, 2, 16, 100)));
            multi->getPart (3)->addZone (zoneNamed ("12-bit", makeWave (999, 1, 12)));
            return multi;
        });
        add ("thousands of zones in every part", []
        {
            auto multi = std::make_unique<Multi>();
            for (std::size_t i = 0; i < 3000; ++i)
            {
                auto zone = zoneNamed ("zone " + std::to_string (i), makeWave (i % 97));
                zone->setGain (static_cast<float> (i) / 3000.0f);
                zone->getFilter()->setCutoff (1.0 / static_cast<double> (i + 1));
                multi->getPart (i % partCount)->addZone (std::move (zone));
            }
            return multi;
        });
        add ("large waves", []
        {
            auto multi = std::make_unique<Multi>();
            multi->getPart (15)->addZone (zoneNamed ("large", makeWave (3'000'000, 2, 24)));
            multi->getPart (15)->addZone (zoneNamed ("larger", makeWave (5'000'001, 2, 16)));
            return multi;
        });
        return multis;
    }

    /** Document texts, read as a host's restore reads them. */
    std::vector<std::pair<std::string, std::string>> documentTexts()
    {
        using namespace TestDocuments;
        std::vector<std::pair<std::string, std::string>> texts;
        for (const auto& entry : std::filesystem::directory_iterator (ZEN_FUZZ_CORPUS_DIR))
        {
            std::ifstream file (entry.path(), std::ios::binary);
            texts.emplace_back (entry.path().filename().string(), std::string (std::istreambuf_iterator<char> (file), {}));
        }
        // The 20,000 copies of one zone are the benchmark's: "thousands of zones" covers them here.
        for (auto& document : HostileDocuments::all())
            if (document.outcome == HostileDocuments::Outcome::read && document.name.find ("20,000 zones") == std::string::npos)
                texts.emplace_back (document.name, std::move (document.text));
        texts.emplace_back ("escaped name", multiWithSample ([] { SampleText s; s.nameAttribute = " name=\"&lt;&amp;&gt;&quot;&#9;&#10;&#xE9;&#x1F3B9;\""; return s; }()));
        texts.emplace_back ("every playing setting", multiWithSample (sampleWith (
            element ("sequencelength", "4") + element ("sequenceposition", "3") + element ("randomlow", "0.25")
            + element ("randomhigh", "0.5") + element ("chokegroup", "2") + element ("offby", "1") + element ("trigger", "Release")
            + element ("xfinlow", "10") + element ("xfinhigh", "40") + element ("xfoutlow", "90") + element ("xfouthigh", "120")
            + element ("xfcurve", "Linear") + element ("interpolation", "Cubic"))));
        texts.emplace_back ("attributes on odd places", multiText ({ partText ("7", { sampleWith ("<lfo num=\"7\"><custom quantize=\"3\">0.5,0.25</custom></lfo>"
                                                                                                   "<envelope type=\"eg2\"><attack>0.5</attack></envelope>").toText() }) }));
        return texts;
    }

    /** An output that stops the first write until it is let go: the save is then
        in its streaming phase, and the test looks at what the engine allows meanwhile. */
    class PausingOutput final : public Persistence::XmlOutput
    {
    public:
        void write (const char* bytes, std::size_t count) override
        {
            {
                std::unique_lock lock (mutex);
                if (! released)
                {
                    paused = true;
                    changed.notify_all();
                    changed.wait (lock, [this] { return released; });
                }
            }
            text.append (bytes, count);
        }

        void waitUntilPaused()
        {
            std::unique_lock lock (mutex);
            changed.wait (lock, [this] { return paused; });
        }

        void release()
        {
            const std::lock_guard lock (mutex);
            released = true;
            changed.notify_all();
        }

        std::string text;   // read once the saving thread has finished

    private:
        std::mutex mutex;
        std::condition_variable changed;
        bool paused = false, released = false;
    };

    /** Runs a call on a thread of its own; true when it finished while the
        save was still paused (a minute is only the bound of a failure). */
    bool finishesMeanwhile (std::function<void()> call)
    {
        auto done = std::async (std::launch::async, std::move (call));
        return done.wait_for (std::chrono::minutes (1)) == std::future_status::ready;
    }
}

TEST (DocumentStreaming, SavedBytesAreThoseOfTheWholeTreeForEveryDocument)
{
    const auto expectSameBytes = [] (const Multi& multi)
    {
        const auto expected = treeDump (multi);
        EXPECT_TRUE (sameBytes (writeMultiDocument (multi), expected));
        EXPECT_TRUE (sameBytes (writeMultiDocument (*multi.snapshot()), expected));
        // Zones written on several threads, each part's in batches: the same bytes.
        for (const std::size_t threads : { 2u, 5u })
            EXPECT_TRUE (sameBytes (writeMultiDocument (multi, { threads, 1 }), expected)) << threads << " threads";
        for (std::size_t i = 0; i < multi.getNumParts(); ++i)
        {
            if (multi.getPart (i)->getZones().empty() && i > 0)
                continue;   // empty parts write the same program: part 0 stands for them
            EXPECT_TRUE (sameBytes (writeProgramDocument (*multi.getPart (i)), treeDump (*multi.getPart (i)))) << "part " << i;
        }
    };

    for (const auto& [name, make] : builtMultis())
    {
        SCOPED_TRACE (name);
        expectSameBytes (*make());
    }

    std::size_t read = 0;
    for (const auto& [name, text] : documentTexts())
    {
        SCOPED_TRACE (name);
        if (const auto multi = readMultiDocument (text.data(), text.size()))
        {
            expectSameBytes (*multi);
            ++read;
        }
        if (const auto part = readProgramDocument (text.data(), text.size()))
        {
            EXPECT_TRUE (sameBytes (writeProgramDocument (*part), treeDump (*part)));
            ++read;
        }
    }
    EXPECT_GE (read, 10u);
}

TEST (DocumentStreaming, ASaveHoldsTheLockOnlyForItsSnapshot)
{
    // While the save streams, the upkeep, a structural edit and setting edits
    // go through; the document saved is the multi as it was at the snapshot.
    Instrument instrument;
    instrument.prepare (48000.0, 128);
    auto& part = *instrument.getMulti().getPart (0);
    for (int i = 0; i < 20; ++i)
        part.addZone (zoneNamed ("zone " + std::to_string (i), makeWave (30000 + static_cast<std::size_t> (i))));
    const auto before = writeMultiDocument (instrument.getMulti());

    PausingOutput output;
    bool saved = false;
    std::thread saver ([&] { saved = instrument.saveState (output); });
    output.waitUntilPaused();

    auto* zone = part.getZones().front().get();
    const bool upkept = finishesMeanwhile ([&] { instrument.maintainVoices(); });
    const bool edited = finishesMeanwhile ([&]
    {
        const EngineLock::ReadScope scope (&instrument.getEngineLock());   // as the editor holds it
        zone->setGain (0.5f);
        zone->getWave()->setLoopStart (3);
        zone->setName ("renamed");
        part.removeZone (part.getZones().back().get());
        part.addZone (zoneNamed ("added"));
    });
    output.release();
    saver.join();

    EXPECT_TRUE (upkept);
    EXPECT_TRUE (edited);
    ASSERT_TRUE (saved);
    EXPECT_TRUE (sameBytes (output.text, before));
    EXPECT_NE (writeMultiDocument (instrument.getMulti()), before);
}

TEST (DocumentStreaming, TheAudioThreadAllocatesNothingWhileAStateIsSaved)
{
    // Chords on hundreds of zones take the voices the upkeep made; the upkeep
    // runs during the save's streaming and makes the next chord's voices.
    constexpr std::size_t zones = 600;
    Instrument instrument;
    instrument.prepare (48000.0, 128);
    auto& part = *instrument.getMulti().getPart (0);
    std::vector<std::unique_ptr<Zone>> batch;
    for (std::size_t i = 0; i < zones; ++i)
    {
        auto zone = SineZones::makeZone ("z", 0, 127);
        zone->getAEG()->setRelease (1.0);
        batch.push_back (std::move (zone));
    }
    part.addZones (std::move (batch));

    std::vector<float> left (128), right (128);
    BusTable table (8);
    table[0].active = true;
    table[0].numSamples = 128;
    table[0].channels = { left.data(), right.data() };
    const auto playChord = [&] (int note)
    {
        const AllocationProbe::Counting counting;
        instrument.queueHostNoteOn (0, note, 100);
        instrument.renderBlock (table, 120.0);
        instrument.renderBlock (table, 120.0);
        return counting.count();
    };

    PausingOutput output;
    bool saved = false;
    std::thread saver ([&] { saved = instrument.saveState (output); });
    output.waitUntilPaused();

    EXPECT_EQ (playChord (60), 0);
    EXPECT_EQ (part.getNumVoices(), zones);
    const bool upkept = finishesMeanwhile ([&] { instrument.maintainVoices(); });
    EXPECT_GE (instrument.getMulti().getVoicePool().getNumIdle(), zones);
    EXPECT_EQ (playChord (64), 0);
    EXPECT_EQ (part.getNumVoices(), 2 * zones);
    EXPECT_EQ (instrument.getBusyBlocks(), 0u);

    output.release();
    saver.join();
    EXPECT_TRUE (upkept);
    EXPECT_TRUE (saved);
}

TEST (DocumentStreaming, AnOutputThatFailsAbandonsTheSave)
{
    // The host's memory block cannot grow: the save says so, and the next one works.
    class FailingOutput final : public Persistence::XmlOutput
    {
    public:
        explicit FailingOutput (std::size_t room) : room (room) {}
        void write (const char* bytes, std::size_t count) override
        {
            if (text.size() + count > room)
                throw std::bad_alloc();
            text.append (bytes, count);
        }
        std::string text;

    private:
        std::size_t room;
    };

    Instrument instrument;
    for (int i = 0; i < 4; ++i)
        instrument.getMulti().getPart (0)->addZone (zoneNamed ("zone", makeWave (100000)));
    const auto whole = writeMultiDocument (instrument.getMulti());
    for (const std::size_t room : { std::size_t { 0 }, std::size_t { 10 }, whole.size() / 2, whole.size() - 1 })
    {
        FailingOutput failing (room);
        EXPECT_FALSE (instrument.saveState (failing)) << room;
        EXPECT_TRUE (sameBytes (failing.text, whole.substr (0, failing.text.size())));
    }
    FailingOutput enough (whole.size());
    EXPECT_TRUE (instrument.saveState (enough));
    EXPECT_TRUE (sameBytes (enough.text, whole));

    // Zones written on several threads: the output's failure ends the save
    // all the same, with every thread stopped, whichever batch it hits.
    auto& part = *instrument.getMulti().getPart (1);
    for (int i = 0; i < 600; ++i)
        part.addZone (zoneNamed ("small " + std::to_string (i), makeWave (50)));
    const auto many = writeMultiDocument (instrument.getMulti(), { 4, 1 });
    for (const std::size_t room : { many.size() / 3, many.size() / 2, many.size() - 1 })
    {
        FailingOutput failing (room);
        EXPECT_FALSE (streamMultiDocument (instrument.getMulti(), failing, { 4, 1 })) << room;
        EXPECT_TRUE (sameBytes (failing.text, many.substr (0, failing.text.size())));
    }
}

TEST (DocumentStreaming, SavesWhileTheAudioThreadPlaysAndTheEditorEdits)
{
    // The snapshot reads settings the editor writes and the voices read; the
    // stream reads samples a removed zone leaves behind. Every saved state
    // reads back whole (and the sanitizer build watches the sharing).
    Instrument instrument;
    instrument.prepare (48000.0, 128);
    auto& part = *instrument.getMulti().getPart (0);
    for (int i = 0; i < 8; ++i)
        part.addZone (SineZones::makeZone ("z" + std::to_string (i), 0, 127));

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        std::vector<float> left (128), right (128);
        BusTable table (8);
        table[0].active = true;
        table[0].numSamples = 128;
        table[0].channels = { left.data(), right.data() };
        for (int block = 0; ! stop.load(); ++block)
        {
            if (block % 8 == 0)
                instrument.queueHostNoteOn (0, 40 + block % 40, 100);
            instrument.renderBlock (table, 120.0);
        }
    });
    std::thread editor ([&]
    {
        for (int edit = 0; ! stop.load(); ++edit)
        {
            const EngineLock::ReadScope scope (&instrument.getEngineLock());
            auto& zone = *part.getZones()[static_cast<std::size_t> (edit) % 4];
            zone.setGain (static_cast<float> (edit % 10) / 10.0f);
            zone.getLfo (0)->setSteps (std::vector<double> (static_cast<std::size_t> (1 + edit % 16), 0.5));
            zone.getWave()->setLoopStart (edit % 100);
            if (edit % 16 == 0)
            {
                part.removeZone (part.getZones().back().get());
                part.addZone (SineZones::makeZone ("again", 0, 127));
            }
        }
    });

    for (int save = 0; save < 20; ++save)
    {
        struct Text final : Persistence::XmlOutput
        {
            void write (const char* bytes, std::size_t count) override { text.append (bytes, count); }
            std::string text;
        } output;
        ASSERT_TRUE (instrument.saveState (output));
        const auto read = readMultiDocument (output.text.data(), output.text.size());
        ASSERT_NE (read, nullptr);
        EXPECT_EQ (read->getPart (0)->getZones().size(), 8u);
    }
    stop = true;
    audio.join();
    editor.join();
}
