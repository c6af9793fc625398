#include "tools/zentraphine/NoteNameMapper.h"

#include <gtest/gtest.h>

using ZentraphineTool::NoteNameMapper;

TEST (NoteNameMapper, FindsTheNoteAFileNameAnnounces)
{
    struct Case
    {
        const char* stem;
        std::optional<std::int32_t> note;
    };
    const Case cases[] = {
        { "Piano_C3", 60 },          // the editor's numbering: 60 is C3
        { "Piano_C#3", 61 },
        { "bass Eb1", 39 },
        { "Strings-a2", 57 },        // lower-case letter
        { "Low_C-2", 0 },
        { "Sub C-1", 12 },
        { "Top_G8", 127 },
        { "Over_G#8", std::nullopt },   // 128: off the keyboard
        { "Cb3", 59 },
        { "kick-36", 36 },
        { "36", 36 },
        { "snare 038", 38 },
        { "tom_200", std::nullopt },    // a number above 127 is no note
        { "Piano2", std::nullopt },     // digits glued to a word
        { "Take5C3", std::nullopt },
        { "Piano2_C3", 60 },
        { "Piano_C3_100", 60 },         // a note name wins over a number
        { "Piano_C3_E3", 64 },          // the last note name wins
        { "Kick_12_36", 36 },           // the last number wins
        { "Hat", std::nullopt },
        { "", std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (NoteNameMapper::noteFromName (c.stem), c.note) << c.stem;
}

TEST (NoteNameMapper, NeighbouringRootsSplitTheKeyboard)
{
    using Range = NoteNameMapper::KeyRange;
    struct Case
    {
        std::vector<std::int32_t> roots;
        std::vector<Range> ranges;
    };
    const Case cases[] = {
        { { 60 }, { { 0, 127 } } },
        { { 60, 64 }, { { 0, 62 }, { 63, 127 } } },
        { { 64, 60 }, { { 63, 127 }, { 0, 62 } } },             // order of the files does not matter
        { { 60, 61 }, { { 0, 60 }, { 61, 127 } } },
        { { 60, 63 }, { { 0, 61 }, { 62, 127 } } },             // the halfway key goes to the lower root
        { { 36, 60, 64 }, { { 0, 48 }, { 49, 62 }, { 63, 127 } } },
        { { 60, 60, 72 }, { { 0, 66 }, { 0, 66 }, { 67, 127 } } }, // equal roots share a range
        { { 0, 127 }, { { 0, 63 }, { 64, 127 } } },
        { {}, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (NoteNameMapper::splitKeyboard (c.roots), c.ranges) << ::testing::PrintToString (c.roots);
}

TEST (NoteNameMapper, NamesNotesInTheEditorsNumbering)
{
    EXPECT_EQ (NoteNameMapper::noteName (60), "C3");
    EXPECT_EQ (NoteNameMapper::noteName (61), "C#3");
    EXPECT_EQ (NoteNameMapper::noteName (0), "C-2");
    EXPECT_EQ (NoteNameMapper::noteName (127), "G8");
    for (std::int32_t note = 0; note <= 127; ++note)
        EXPECT_EQ (NoteNameMapper::noteFromName ("x_" + NoteNameMapper::noteName (note)), note);
}

// Counted with 60 as C4, every name sits an octave lower; numbers stay numbers.
TEST (NoteNameMapper, CountsMiddleCAsC4WhenAsked)
{
    using MiddleC = NoteNameMapper::MiddleC;
    struct Case
    {
        const char* stem;
        std::optional<std::int32_t> note;
    };
    const Case cases[] = {
        { "piano_C4", 60 }, { "piano_C3", 48 }, { "Low_C-1", 0 }, { "Piano_A0", 21 },
        { "Top_G9", 127 }, { "Over_G#9", std::nullopt }, { "kick-36", 36 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (NoteNameMapper::noteFromName (c.stem, MiddleC::C4), c.note) << c.stem;

    EXPECT_EQ (NoteNameMapper::noteName (60, MiddleC::C4), "C4");
    EXPECT_EQ (NoteNameMapper::noteName (0, MiddleC::C4), "C-1");
    EXPECT_EQ (NoteNameMapper::noteName (127, MiddleC::C4), "G9");
    EXPECT_EQ (NoteNameMapper::noteFromName ("Top_G9"), std::nullopt) << "with 60 as C3, G9 is off the keyboard";
}
