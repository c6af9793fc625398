#include "editor/EditorFixture.h"

#include "editor/ZoneSelection.h"
#include "engine/core/EngineLock.h"
#include "engine/documents/DocumentWriter.h"
#include "engine/instrument/Instrument.h"
#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/voice/Voice.h"
#include "engine/zone/Zone.h"
#include "gui/FileCommands.h"
#include "gui/keyboard/UISectionSamplerKeyboard.h"
#include "gui/zones/UIPageZones.h"
#include "support/SineZones.h"
#include "support/TempDirectory.h"

#include <atomic>
#include <filesystem>
#include <thread>

using SamplerGUI::FileCommands;
using TestSupport::EditorFixture;

namespace
{
    class FileCommandsTest : public EditorFixture
    {
    protected:
        juce::File file (const std::string& name) const { return juce::File (folder.file (name)); }

        std::vector<std::string> zoneNames (std::size_t index)
        {
            std::vector<std::string> names;
            for (const auto& zone : part (index).getZones())
                names.push_back (zone->getName());
            return names;
        }

        /** A few blocks of a chord on every channel, as one long buffer. */
        std::vector<float> renderSong()
        {
            std::vector<float> samples;
            for (int block = 0; block < 6; ++block)
            {
                juce::MidiBuffer midi;
                if (block == 0)
                    for (int channel = 1; channel <= 16; ++channel)
                        midi.addEvent (juce::MidiMessage::noteOn (channel, 60 + channel % 5, (juce::uint8) 100), 0);
                processor.processBlock (buffer, midi);
                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                    samples.insert (samples.end(), buffer.getReadPointer (channel), buffer.getReadPointer (channel) + blockSize);
            }
            return samples;
        }

        TestSupport::TempDirectory folder;
    };
}

TEST_F (FileCommandsTest, ProgramExportedFromOnePartImportsIntoAnother)
{
    part (2).addZone (SineZones::makeZone ("kick", 36, 40));
    part (2).addZone (SineZones::makeZone ("snare", 38, 38));
    editor().selectPart (2);
    ASSERT_TRUE (FileCommands::exportProgram (editor(), file ("drums")));
    EXPECT_TRUE (file ("drums.xml").existsAsFile());   // ".xml" added to a name without extension
    EXPECT_FALSE (file ("drums").exists());

    editor().selectPart (9);
    ASSERT_TRUE (FileCommands::importProgram (editor(), file ("drums.xml")));
    EXPECT_EQ (part (9).getIndex(), 9u);
    EXPECT_EQ (zoneNames (9), (std::vector<std::string> { "kick", "snare" }));
    EXPECT_EQ (zoneNames (2), (std::vector<std::string> { "kick", "snare" }));
    EXPECT_NE (part (9).getZones()[0].get(), part (2).getZones()[0].get());

    render ({ juce::MidiMessage::noteOn (10, 38, (juce::uint8) 100) });
    ASSERT_EQ (part (9).getNumVoices(), 2u);
    EXPECT_EQ (part (9).getVoices()[0]->getZone()->getName(), "kick");
    EXPECT_EQ (part (2).getNumVoices(), 0u);

    // Solo and the selection apply to the copied zones as to any others.
    click (page().getSoloButton());
    keyboard().selectZonesOfLayer (0);
    render ({ juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100) });
    EXPECT_EQ (part (9).getNumVoices(), 3u);
}

TEST_F (FileCommandsTest, MultiExportedAndImportedRendersTheSame)
{
    for (std::size_t index : { 0u, 5u, 15u })
        part (index).addZone (SineZones::makeZone ("zone " + std::to_string (index), 50, 70));
    part (5).getZones()[0]->setPan (-0.5f);
    part (15).getZones()[0]->setOutputBus (3);
    ASSERT_TRUE (FileCommands::exportMulti (editor(), file ("song.xml")));
    // Streamed into the file from the export's snapshot: the document of the multi, byte for byte.
    const auto bytesOf = [this] (const char* name)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (file (name).loadFileAsData (bytes));
        return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
    };
    EXPECT_EQ (bytesOf ("song.xml"), SamplerEngine::writeMultiDocument (processor.getMulti()));
    editor().selectPart (5);
    ASSERT_TRUE (FileCommands::exportProgram (editor(), file ("five.xml")));
    EXPECT_EQ (bytesOf ("five.xml"), SamplerEngine::writeProgramDocument (part (5)));
    const auto before = renderSong();

    processor.setMulti (std::make_unique<SamplerEngine::Multi>());
    editor().selectPart (7);
    ASSERT_TRUE (FileCommands::importMulti (editor(), file ("song.xml")));
    EXPECT_EQ (editor().getCurrentPart(), 7u);
    EXPECT_EQ (zoneNames (15), (std::vector<std::string> { "zone 15" }));
    EXPECT_EQ (renderSong(), before);
}

TEST_F (FileCommandsTest, AnExportWritesItsFileWithTheEngineFree)
{
    // 64 MB of samples: the file takes a good part of a second to write, its
    // snapshot next to nothing (the samples are shared).
    part (3).addZone (TestSupport::zoneWithWave (TestSupport::flatWave (2, 16'000'000, 1234), "big"));
    const auto temporaryHoldsBytes = [this]
    {
        // The export writes a hidden temporary beside the file, then moves it there.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator (folder.getPath(), error))
            if (entry.path().filename().string().starts_with (".") && entry.file_size (error) > 0)
                return true;
        return false;
    };

    // While the export writes its temporary file, a structural change (a
    // host's restore, the upkeep) takes the engine. An export that held the
    // lock to the end would let it in only after the file was done, on every
    // attempt; one that ends before its writing is seen is simply tried again.
    bool seenWriting = false, engineTakenWhileWriting = false;
    for (int attempt = 0; attempt < 3 && ! engineTakenWhileWriting; ++attempt)
    {
        std::atomic<bool> done { false };
        bool exported = false;
        std::thread exporter ([&]
        {
            exported = FileCommands::exportMulti (editor(), file ("big.xml"));
            done = true;
        });
        while (! done && ! temporaryHoldsBytes())
            std::this_thread::yield();
        if (! done)
        {
            seenWriting = true;
            std::thread change ([&]
            {
                const SamplerEngine::EngineLock::EditScope scope (&processor.getInstrument().getEngineLock());
                engineTakenWhileWriting = ! done;
            });
            change.join();
        }
        exporter.join();
        ASSERT_TRUE (exported);
    }
    EXPECT_TRUE (seenWriting);
    EXPECT_TRUE (engineTakenWhileWriting);
    EXPECT_GT (file ("big.xml").getSize(), 64'000'000 * 4 / 3);
}

TEST_F (FileCommandsTest, DocumentsOfTheWrongKindOrBrokenChangeNothing)
{
    part (0).addZone (SineZones::makeZone ("keep", 0, 127));
    part (1).addZone (SineZones::makeZone ("other", 0, 127));
    ASSERT_TRUE (FileCommands::exportMulti (editor(), file ("multi.xml")));
    editor().selectPart (1);
    ASSERT_TRUE (FileCommands::exportProgram (editor(), file ("program.xml")));
    file ("broken.xml").replaceWithText ("<part num=\"0\"><zone");
    file ("badnumber.xml").replaceWithText ("<part num=\"zero\"/>");
    auto* multiBefore = &processor.getMulti();
    auto* partBefore = &part (1);

    editor().selectPart (0);
    EXPECT_FALSE (FileCommands::importProgram (editor(), file ("multi.xml")));
    EXPECT_FALSE (FileCommands::importMulti (editor(), file ("program.xml")));
    EXPECT_FALSE (FileCommands::importProgram (editor(), file ("broken.xml")));
    EXPECT_FALSE (FileCommands::importProgram (editor(), file ("badnumber.xml")));
    EXPECT_FALSE (FileCommands::importProgram (editor(), file ("missing.xml")));
    EXPECT_FALSE (FileCommands::importMulti (editor(), juce::File (folder.getPath().string())));

    EXPECT_EQ (&processor.getMulti(), multiBefore);
    EXPECT_EQ (&part (1), partBefore);
    EXPECT_EQ (zoneNames (0), (std::vector<std::string> { "keep" }));
}

TEST_F (FileCommandsTest, ProgramWithCarriageReturnLineEndsImports)
{
    part (3).addZone (SineZones::makeZone ("pad", 40, 80));
    editor().selectPart (3);
    ASSERT_TRUE (FileCommands::exportProgram (editor(), file ("pad.xml")));
    const auto text = file ("pad.xml").loadFileAsString();
    ASSERT_TRUE (text.contains ("\n"));
    ASSERT_TRUE (file ("crlf.xml").replaceWithText (text.replace ("\r\n", "\n").replace ("\n", "\r\n")));

    editor().selectPart (4);
    ASSERT_TRUE (FileCommands::importProgram (editor(), file ("crlf.xml")));
    EXPECT_EQ (zoneNames (4), (std::vector<std::string> { "pad" }));
    EXPECT_EQ (part (4).getZones()[0]->getMinNote(), 40);
    EXPECT_EQ (part (4).getZones()[0]->getWave()->getNumSamples(), part (3).getZones()[0]->getWave()->getNumSamples());
}

TEST_F (FileCommandsTest, ExportReplacesTheTargetWholeAndNeverWritesHalfADocument)
{
    part (0).addZone (SineZones::makeZone ("first", 0, 127));
    ASSERT_TRUE (file ("take.xml").replaceWithText ("an older document"));
    ASSERT_TRUE (FileCommands::exportProgram (editor(), file ("take.xml")));
    EXPECT_TRUE (file ("take.xml").loadFileAsString().startsWith ("<?xml"));

    // Only the target remains: no temporary file is left beside it.
    EXPECT_EQ (juce::File (folder.getPath().string()).getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (juce::File (folder.getPath().string()).getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // A target that cannot be written reports failure to the caller and changes nothing.
    ASSERT_TRUE (file ("plain.txt").replaceWithText ("not a folder"));
    EXPECT_FALSE (FileCommands::exportProgram (editor(), file ("plain.txt/take.xml")));
    EXPECT_EQ (file ("plain.txt").loadFileAsString(), "not a folder");
}

TEST_F (FileCommandsTest, ImportDropsEveryZoneReferenceBeforeTheOldZonesGo)
{
    struct Watcher : SamplerGUI::UISection
    {
        using UISection::UISection;
        void refresh() override { seen = selectedZones; }
        ZoneSet seen;
    } watcher (page(), {});

    part (0).addZone (SineZones::makeZone ("old", 0, 127));
    ASSERT_TRUE (FileCommands::exportMulti (editor(), file ("song.xml")));
    keyboard().selectZonesOfLayer (-1);
    ASSERT_EQ (watcher.seen.size(), 1u);

    ASSERT_TRUE (FileCommands::importMulti (editor(), file ("song.xml")));
    EXPECT_TRUE (watcher.seen.empty());
    EXPECT_TRUE (watcher.getSelectedZones().empty());
    EXPECT_TRUE (keyboard().getSelectedZones().empty());
    EXPECT_FALSE (processor.getInstrument().getSoloState().contains (part (0).getZones()[0].get()));
    snapshot();   // repaints over the new zones only (AddressSanitizer watches)

    keyboard().selectZonesOfLayer (-1);
    ASSERT_TRUE (FileCommands::importProgram (editor(), file ("song.xml")) == false);
    editor().selectPart (0);
    ASSERT_TRUE (FileCommands::exportProgram (editor(), file ("zero.xml")));
    ASSERT_TRUE (FileCommands::importProgram (editor(), file ("zero.xml")));
    EXPECT_TRUE (watcher.seen.empty());
    EXPECT_TRUE (keyboard().getSelectedZones().empty());
}
