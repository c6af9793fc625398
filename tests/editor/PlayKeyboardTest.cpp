#include "editor/ZoneMapFixture.h"

#include "engine/model/Part.h"
#include "gui/keyboard/UISectionSamplerKeyboard.h"

#include <vector>

using TestSupport::MouseDriver;
using TestSupport::ZoneMapFixture;

namespace
{
    const juce::Point<float> key60 { 50, 245 };   // lowest note 36, clear of the black keys
}

// The lower on the key the press, the louder: each key's bottom row plays
// 127 and its top row 1, white and black keys alike, and the note the
// engine hears carries that velocity.
TEST_F (ZoneMapFixture, VelocityFollowsWhereTheKeyIsPressed)
{
    struct Case
    {
        int note;
        int rowFromTop;   // -1: the bottom row
        int velocity;
    };
    for (const auto& c : std::vector<Case> { { 60, 0, 1 }, { 60, -1, 127 }, { 62, 0, 1 }, { 62, -1, 127 }, { 61, 0, 1 }, { 61, -1, 127 } })
    {
        const auto key = keyboard().keyRect (c.note);
        const int y = c.rowFromTop < 0 ? key.getBottom() - 1 : key.getY() + c.rowFromTop;
        EXPECT_EQ (keyboard().velocityAt (c.note, y), c.velocity) << "note " << c.note << " y " << y;
    }
    // In between it rises with the height, never falling.
    const auto key = keyboard().keyRect (60);
    for (int y = key.getY(); y + 1 < key.getBottom(); ++y)
        EXPECT_LE (keyboard().velocityAt (60, y), keyboard().velocityAt (60, y + 1));

    addZone ("a", 50, 70);
    const juce::Point<float> low { 50.0f, static_cast<float> (keyboard().keyRect (60).getBottom() - 1) };
    MouseDriver::down (keyboard(), low);
    render();
    ASSERT_EQ (part (0).getVoices().size(), 1u);
    EXPECT_EQ (keyboard().getNoteVelocity (0, 60), 127);
    MouseDriver::up (keyboard(), low, low);

    const juce::Point<float> high { 50.0f, static_cast<float> (keyboard().keyRect (60).getY()) };
    MouseDriver::down (keyboard(), high);
    EXPECT_EQ (keyboard().getNoteVelocity (0, 60), 1);
    MouseDriver::up (keyboard(), high, high);
}

// A note the mouse holds when the editor goes away ends then: nothing is
// left sounding that no key shows and no release can reach.
TEST_F (ZoneMapFixture, ANoteHeldWithTheMouseEndsWhenTheEditorCloses)
{
    addZone ("a", 50, 70);
    MouseDriver::down (keyboard(), key60);
    render();
    ASSERT_EQ (openGates (0), 1u);

    closeEditor();   // the mouse is still down
    render();
    EXPECT_EQ (openGates (0), 0u);

    reopenEditor();
    EXPECT_EQ (keyboard().getHeldNote(), -1);
    EXPECT_EQ (keyboard().getNoteVelocity (0, 60), -1);
}

// At first sight the zone map shows the current part's zones: when they all
// lie below the keys in view it opens scrolled down just far enough for the
// lowest (to the white key at or below it); otherwise it opens as always.
TEST_F (ZoneMapFixture, TheZoneMapOpensScrolledToZonesBelowTheKeysInView)
{
    struct Case
    {
        std::vector<int> lowNotes;
        int lowestNote;
    };
    const int usual = keyboard().getLowestNote();
    for (const auto& c : std::vector<Case> { { { 24 }, 24 }, { { 30, 33 }, 29 }, { { 35, 60 }, 35 }, { { 36 }, usual }, { { 48, 70 }, usual }, { {}, usual } })
    {
        for (auto& target : { 0, 1 })
            while (! part (static_cast<std::size_t> (target)).getZones().empty())
                part (static_cast<std::size_t> (target)).removeZone (part (static_cast<std::size_t> (target)).getZones().front().get());
        for (const int note : c.lowNotes)
            addZone ("z", note, note + 2);
        addZone ("other part", 0, 1, 0, 127, 0, 1);   // another part's zones do not count
        reopenEditor();
        EXPECT_EQ (keyboard().getLowestNote(), c.lowestNote) << "lowest zone note " << (c.lowNotes.empty() ? -1 : c.lowNotes.front());
    }
}
