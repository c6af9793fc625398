// Instruments made elsewhere in the editor: an SFZ instrument and a SoundFont
// preset through "Import prg.."'s command and dropped on the keyboard, the
// message strip that says what failed or was left out, and drops that run
// out of keys.
#include "editor/ZoneMapFixture.h"

#include "engine/model/Part.h"
#include "engine/wave/WaveFile.h"
#include "engine/zone/Zone.h"
#include "gui/FileCommands.h"
#include "gui/framework/EditorColours.h"
#include "gui/zones/UIPageZones.h"
#include "importers/Sf2BankWriter.h"
#include "importers/sf2/Sf2Generator.h"
#include "support/TempDirectory.h"
#include "support/WavWriter.h"

#include <functional>
#include <tuple>

using SamplerGUI::FileCommands;
using SamplerGUI::MessageStrip;
using TestSupport::ZoneMapFixture;
using G = Importers::Sf2Generator;

namespace
{
    const juce::Point<float> dropAt60 { 100, 250 };   // the drop row of key 60

    std::vector<std::int16_t> ramp (std::size_t length)
    {
        std::vector<std::int16_t> points (length);
        for (std::size_t i = 0; i < length; ++i)
            points[i] = static_cast<std::int16_t> (i * 30);
        return points;
    }

    /** Key range, velocity range, root key and layer of every zone, in list order. */
    using Placed = std::tuple<std::string, int, int, int, int, int>;
    std::vector<Placed> placed (const SamplerEngine::Part& part)
    {
        std::vector<Placed> zones;
        for (const auto& zone : part.getZones())
            zones.emplace_back (zone->getName(), zone->getMinNote(), zone->getMaxNote(), zone->getBaseNote(), zone->getMinVelocity(),
                                zone->getLayer());
        return zones;
    }

    class InstrumentImportTest : public ZoneMapFixture
    {
    protected:
        juce::File file (const std::string& name) const { return juce::File (folder.file (name)); }
        juce::StringArray paths (const std::vector<std::string>& names) const
        {
            juce::StringArray list;
            for (const auto& name : names)
                list.add (folder.file (name));
            return list;
        }

        /** kit.sfz: two regions that play, one whose sample is missing; a hold
            that is approximated and an LFO opcode that is not carried over. */
        juce::File writeSfz()
        {
            TestSupport::writeWav16 (folder.file ("low.wav"), 1, 44100, ramp (400));
            TestSupport::writeWav16 (folder.file ("high.wav"), 2, 48000, ramp (600));
            const auto sfz = file ("kit.sfz");
            sfz.replaceWithText ("<group> lovel=20 ampeg_hold=0.1 lfo1_freq=3\n"
                                 "<region> sample=low.wav lokey=40 hikey=47 pitch_keycenter=44\n"
                                 "<region> sample=high.wav key=50\n"
                                 "<region> sample=gone.wav key=52\n");
            return sfz;
        }

        /** kit.sf2: bank 0 with "Hard Keys" (program 1) and "Soft Keys" (4), bank 128 with "Kit" (0). */
        juce::File writeBank()
        {
            using W = ImporterTests::Sf2BankWriter;
            W w;
            w.samples.push_back ({ "Tone", ramp (1000), {}, 100, 900, 32000, 57, 0, 0, 1 });
            w.samples.push_back ({ "Kick", ramp (300), {}, 0, 0, 44100, 36, 0, 0, 1 });
            w.samples.push_back ({ "Snare", ramp (200), {}, 0, 0, 44100, 38, 0, 0, 1 });
            w.instruments.push_back ({ "Keys", { { { W::range (G::keyRange, 0, 63), W::value (G::sampleID, 0) }, 0 },
                                                 { { W::range (G::keyRange, 64, 127), W::value (G::overridingRootKey, 72),
                                                     W::value (G::sampleID, 0) }, 0 } } });
            w.instruments.push_back ({ "Kit", { { { W::range (G::keyRange, 36, 36), W::value (G::sampleID, 1) }, 0 },
                                                { { W::range (G::keyRange, 38, 38), W::value (G::sampleID, 2) }, 0 } } });
            w.presets.push_back ({ "Soft Keys", 4, 0, { { { W::value (G::instrument, 0) }, 0 } } });
            w.presets.push_back ({ "Kit", 0, 128, { { { W::value (G::instrument, 1) }, 0 } } });
            w.presets.push_back ({ "Hard Keys", 1, 0, { { { W::range (G::keyRange, 60, 127), W::value (G::instrument, 0) }, 0 } } });
            TestSupport::writeFile (folder.file ("kit.sf2"), w.build());
            return file ("kit.sf2");
        }

        const juce::String& message() { return editor().getMessageStrip().getText(); }

        /** The strip as painted in the editor's snapshot: its background at the
            right end, and whether text is drawn at its left. */
        std::pair<juce::uint32, bool> paintedStrip()
        {
            const auto image = snapshot();
            const auto area = editor().getMessageStrip().getBounds();
            bool text = false;
            for (int x = area.getX() + 10; x < area.getX() + 200 && ! text; ++x)
                for (int y = area.getY() + 4; y < area.getBottom() - 4 && ! text; ++y)
                    text = image.getPixelAt (x, y).getBrightness() > 0.9f;
            return { pixel (image, area.getRight() - 20, area.getCentreY()), text };
        }

        /** A presenter for a test that expects no menu. */
        static FileCommands::MenuPresenter noMenu()
        {
            return [] (juce::PopupMenu, std::function<void (int)>) { ADD_FAILURE() << "no menu expected"; };
        }

        TestSupport::TempDirectory folder;
    };
}

TEST_F (InstrumentImportTest, SfzThroughImportProgramReplacesThePartAndSaysWhatItLeftOut)
{
    const auto sfz = writeSfz();
    addZone ("other part", 10, 20);
    addZone ("replaced", 60, 70, 0, 127, 0, 3);
    editor().selectPart (3);

    FileCommands::importIntoCurrentPart (editor(), sfz, noMenu());
    EXPECT_EQ (placed (part (3)), (std::vector<Placed> { { "low", 40, 47, 44, 20, 0 }, { "high", 50, 50, 50, 20, 0 } }));
    EXPECT_EQ (part (3).getZones()[1]->getWave()->getNumChannels(), 2);
    EXPECT_EQ (part (0).getZones().size(), 1u);
    EXPECT_EQ (message(), "kit.sfz: 2 zones imported; settings: 1 approximated, 1 not carried over; 1 warning"
                          " (zentraphine import prints the report)");
    render ({ juce::MidiMessage::noteOn (4, 50, (juce::uint8) 100) });
    EXPECT_EQ (part (3).getNumVoices(), 1u);

    // Nothing that plays: the part stays as it was, and the strip says why.
    file ("none.sfz").replaceWithText ("<region> sample=gone.wav key=52\n");
    const auto* kept = part (3).getZones()[0].get();
    EXPECT_FALSE (FileCommands::importProgram (editor(), file ("none.sfz")));
    EXPECT_EQ (part (3).getZones()[0].get(), kept);
    EXPECT_TRUE (message().startsWith ("none.sfz: nothing imported; ")) << message();
    EXPECT_TRUE (message().contains ("gone.wav")) << message();
}

TEST_F (InstrumentImportTest, SoundFontPresetIsChosenFromItsMenuAndReplacesThePart)
{
    const auto bank = writeBank();
    addZone ("replaced", 60, 70);
    std::function<void (int)> answer;
    juce::PopupMenu offered;
    const auto ask = [&] (juce::PopupMenu menu, std::function<void (int)> chosen)
    {
        offered = menu;
        answer = std::move (chosen);
    };

    FileCommands::importIntoCurrentPart (editor(), bank, ask);
    ASSERT_TRUE (answer != nullptr);
    std::vector<juce::String> banks, bankZero;
    for (juce::PopupMenu::MenuItemIterator items (offered); items.next();)
    {
        banks.push_back (items.getItem().text);
        if (banks.size() == 1 && items.getItem().subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator presets (*items.getItem().subMenu); presets.next();)
                bankZero.push_back (presets.getItem().text);
    }
    EXPECT_EQ (banks, (std::vector<juce::String> { "Bank 0", "Bank 128" }));
    EXPECT_EQ (bankZero, (std::vector<juce::String> { "001 Hard Keys", "004 Soft Keys" }));

    answer (0);   // dismissed: nothing changes
    EXPECT_EQ (placed (part (0)), (std::vector<Placed> { { "replaced", 60, 70, 60, 0, 0 } }));

    answer (itemId (offered, { "Bank 128", "000 Kit" }));
    EXPECT_EQ (placed (part (0)), (std::vector<Placed> { { "Kick", 36, 36, 36, 0, 0 }, { "Snare", 38, 38, 38, 0, 0 } }));
    EXPECT_TRUE (message().startsWith ("kit.sf2, preset 128:0 Kit: 2 zones imported")) << message();

    // The menu answered after the editor closed does nothing; a new editor imports the same bank again.
    FileCommands::importIntoCurrentPart (editor(), bank, ask);
    const auto hardKeys = itemId (offered, { "Bank 0", "001 Hard Keys" });
    reopenEditor();
    answer (hardKeys);
    EXPECT_EQ (part (0).getZones().size(), 2u);
    FileCommands::importIntoCurrentPart (editor(), bank, ask);
    answer (hardKeys);
    EXPECT_EQ (placed (part (0)), (std::vector<Placed> { { "Tone", 60, 63, 57, 0, 0 }, { "Tone", 64, 127, 72, 0, 0 } }));

    // A bank that does not open offers no menu and says why.
    file ("broken.sf2").replaceWithText ("not a bank");
    FileCommands::importIntoCurrentPart (editor(), file ("broken.sf2"), noMenu());
    EXPECT_TRUE (message().startsWith ("broken.sf2: not opened; ")) << message();
    EXPECT_EQ (part (0).getZones().size(), 2u);
}

TEST_F (InstrumentImportTest, PresetOfTheGeneralMidiBankImports)
{
    const juce::File bank ("/usr/share/sounds/sf2/TimGM6mb.sf2");
    if (! bank.existsAsFile())
        GTEST_FAIL() << bank.getFullPathName() << " is missing: scripts/install-deps.sh --tests installs the timgm6mb-soundfont package";

    juce::PopupMenu offered;
    FileCommands::importIntoCurrentPart (editor(), bank, [&] (juce::PopupMenu menu, std::function<void (int)> chosen)
    {
        offered = menu;
        // Program 0 of bank 0, whatever the bank calls it.
        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
            if (items.getItem().text == "Bank 0" && items.getItem().subMenu != nullptr)
                for (juce::PopupMenu::MenuItemIterator presets (*items.getItem().subMenu); presets.next();)
                    if (presets.getItem().text.startsWith ("000 "))
                        return chosen (presets.getItem().itemID);
        chosen (0);
    });
    ASSERT_GT (offered.getNumItems(), 1);
    ASSERT_FALSE (part (0).getZones().empty()) << message();
    for (const auto& zone : part (0).getZones())
    {
        EXPECT_NE (zone->getWave(), nullptr);
        EXPECT_LE (zone->getMinNote(), zone->getMaxNote());
    }
    EXPECT_TRUE (message().startsWith ("TimGM6mb.sf2, preset 0:0 ")) << message();
}

TEST_F (InstrumentImportTest, FailedCommandsShowTheStripWhichFades)
{
    addZone ("a", 60, 62);
    ASSERT_TRUE (FileCommands::exportProgram (editor(), file ("program.xml")));
    ASSERT_TRUE (file ("plain.txt").replaceWithText ("not a folder"));
    ASSERT_TRUE (file ("taken.xml").createDirectory());
    const auto under = paintedStrip().first;
    EXPECT_FALSE (editor().getMessageStrip().isVisible());

    const std::tuple<const char*, std::function<bool()>, juce::String> failures[] = {
        { "export into a file", [this] { return FileCommands::exportProgram (editor(), file ("plain.txt/take")); },
          "take.xml: not exported; there is no folder \"plain.txt\" to write it in" },
        { "export over a folder", [this] { return FileCommands::exportMulti (editor(), file ("taken.xml")); },
          "taken.xml: not exported; a folder of that name is there" },
        { "import of nothing", [this] { return FileCommands::importProgram (editor(), file ("missing.xml")); },
          "missing.xml: not imported; no such file" },
        { "a program as a multi", [this] { return FileCommands::importMulti (editor(), file ("program.xml")); },
          "program.xml: not imported; not a multi document, or a damaged one" },
    };
    for (const auto& [what, command, expected] : failures)
    {
        SCOPED_TRACE (what);
        editor().getMessageStrip().show ({});
        EXPECT_FALSE (command());
        EXPECT_EQ (message(), expected);
        const auto [background, text] = paintedStrip();
        EXPECT_EQ (background, SamplerGUI::EditorColours::messageBackground.getARGB());
        EXPECT_TRUE (text);
    }

    // It holds, fades, and is gone; the window under it is as before.
    auto& strip = editor().getMessageStrip();
    strip.advance (MessageStrip::holdMilliseconds);
    EXPECT_EQ (paintedStrip().first, SamplerGUI::EditorColours::messageBackground.getARGB());
    strip.advance (MessageStrip::fadeMilliseconds / 2);
    const auto halfway = paintedStrip().first;
    EXPECT_NE (halfway, SamplerGUI::EditorColours::messageBackground.getARGB());
    EXPECT_NE (halfway, under);
    strip.advance (MessageStrip::fadeMilliseconds / 2);
    EXPECT_TRUE (message().isEmpty());
    EXPECT_FALSE (strip.isVisible());
    EXPECT_EQ (paintedStrip().first, under);
    EXPECT_EQ (part (0).getZones().size(), 1u);
}

TEST_F (InstrumentImportTest, FiveHundredDroppedFilesFillTheKeysUpTo127AndSayWhatWasLeftOut)
{
    juce::StringArray files;
    for (int index = 0; index < 500; ++index)
    {
        const auto name = folder.file (juce::String (index).paddedLeft ('0', 3).toStdString() + ".wav");
        if (index == 2)
            TestSupport::writeFile (name, { 'n', 'o', 'p', 'e' });
        else
            TestSupport::writeWav16 (name, 1, 44100, { 0, 100, -100, 0 });
        files.add (name);
    }

    ASSERT_TRUE (keyboard().isInterestedInFileDrag (files));
    keyboard().fileDragEnter (files, static_cast<int> (dropAt60.x), static_cast<int> (dropAt60.y));
    keyboard().filesDropped (files, 0, 0);
    keyboard().finishDrops();

    // Files 0 … 68 but the unreadable one: keys 60 … 127, one each.
    const auto& zones = part (0).getZones();
    ASSERT_EQ (zones.size(), 68u);
    for (std::size_t index = 0; index < zones.size(); ++index)
    {
        EXPECT_EQ (zones[index]->getMinNote(), 60 + static_cast<int> (index));
        EXPECT_EQ (zones[index]->getMaxNote(), 60 + static_cast<int> (index));
    }
    EXPECT_EQ (zones[1]->getName(), "001");
    EXPECT_EQ (zones[2]->getName(), "003");
    EXPECT_EQ (zones.back()->getName(), "068");
    EXPECT_EQ (message(), "Skipped 002.wav: not a WAV file the sampler reads; 431 files left out: the keys stop at 127"
                          " (68 placed from key 60)");
    const auto [background, text] = paintedStrip();
    EXPECT_EQ (background, SamplerGUI::EditorColours::messageBackground.getARGB());
    EXPECT_TRUE (text);

    // A drop on key 127 itself places one file.
    const auto layout = keyboard().mapLayout();
    keyboard().filesDropped (paths ({ "000.wav", "001.wav" }), 0, layout.height - (127 - layout.lowestNote) * layout.rowHeight() - layout.rowHeight() / 2);
    keyboard().finishDrops();
    EXPECT_EQ (zones.back()->getMinNote(), 127);
    EXPECT_EQ (message(), "1 file left out: the keys stop at 127 (1 placed from key 127)");
}

TEST_F (InstrumentImportTest, DroppedInstrumentJoinsThePartOnTheCurrentLayer)
{
    const auto sfz = writeSfz();
    const auto bank = writeBank();
    auto* kept = addZone ("kept", 10, 20);
    page().setCurrentLayer (2);

    EXPECT_TRUE (keyboard().isInterestedInFileDrag (paths ({ "kit.sfz" })));
    keyboard().filesDropped (paths ({ "kit.sfz" }), 100, 250);
    keyboard().finishDrops();
    EXPECT_EQ (placed (part (0)), (std::vector<Placed> { { "kept", 10, 20, 10, 0, 0 }, { "low", 40, 47, 44, 20, 2 },
                                                         { "high", 50, 50, 50, 20, 2 } }));
    EXPECT_EQ (part (0).getZones()[0].get(), kept);
    EXPECT_TRUE (message().startsWith ("kit.sfz: 2 zones imported; ")) << message();

    answerMenuWith ({ "Bank 128", "000 Kit" });
    EXPECT_TRUE (keyboard().isInterestedInFileDrag (paths ({ "kit.sf2" })));
    keyboard().filesDropped (paths ({ "kit.sf2" }), 100, 250);
    EXPECT_TRUE (menuShown);
    keyboard().finishDrops();
    ASSERT_EQ (part (0).getZones().size(), 5u);
    EXPECT_EQ (placed (part (0))[3], (Placed { "Kick", 36, 36, 36, 0, 2 }));
    EXPECT_EQ (placed (part (0))[4], (Placed { "Snare", 38, 38, 38, 0, 2 }));

    // Drags the keyboard does not take say why as they come over it.
    const std::tuple<std::vector<std::string>, juce::String> refused[] = {
        { { "low.wav", "notes.txt" }, "Not taken: notes.txt. The keyboard takes WAV files, or one .sfz or .sf2 instrument" },
        { { "kit.sfz", "low.wav" }, "Not taken: drop one .sfz or .sf2 instrument at a time, without WAV files" },
        { { "kit.sfz", "kit.sf2" }, "Not taken: drop one .sfz or .sf2 instrument at a time, without WAV files" },
    };
    for (const auto& [names, expected] : refused)
    {
        EXPECT_FALSE (keyboard().isInterestedInFileDrag (paths (names)));
        EXPECT_EQ (message(), expected);
    }
    EXPECT_EQ (part (0).getZones().size(), 5u);
}
