#include "engine/zone/ModDestinationInfo.h"
#include "engine/zone/ModMatrix.h"
#include "engine/zone/ModSlot.h"
#include "engine/zone/ModTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SamplerEngine;

namespace
{
    template <typename Enum, typename NameOf>
    std::vector<std::string> namesOf (const std::vector<Enum>& values, NameOf nameOf)
    {
        std::vector<std::string> names;
        for (const auto v : values)
            names.emplace_back (nameOf (v));
        return names;
    }

    template <typename Enum>
    std::vector<int> numbersOf (const std::vector<Enum>& values)
    {
        std::vector<int> numbers;
        for (const auto v : values)
            numbers.push_back (static_cast<int> (v));
        return numbers;
    }
}

TEST (ModTypes, ListsAreAscendingWithTheirDisplayNames)
{
    const auto sources = allModSources();
    EXPECT_EQ (numbersOf (sources), (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14 }));
    EXPECT_EQ (namesOf (sources, modSourceName),
               (std::vector<std::string> { "None", "AEG", "EG2", "Velocity", "AbsNote", "RelNote", "LFO1", "LFO2",
                                           "LFO3", "ModWheel", "Random+", "Random+-", "Gate", "IsWithinLoop" }));

    const auto destinations = allModDestinations();
    EXPECT_EQ (numbersOf (destinations), (std::vector<int> { 1, 2, 3, 4, 5, 6 }));
    EXPECT_EQ (namesOf (destinations, modDestinationName),
               (std::vector<std::string> { "None", "FilterCutoff", "FilterResonance", "Pitch", "Pan", "Amp" }));

    const auto functions = allModMathFunctions();
    EXPECT_EQ (numbersOf (functions), (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8 }));
    EXPECT_EQ (namesOf (functions, modMathFunctionName),
               (std::vector<std::string> { "x", "1-x", "+-->+", "+->+-", "x^2", "x^3", "abs", "-x" }));

    for (const int outside : { 0, 15, -1 })
        EXPECT_STREQ (modSourceName (static_cast<ModSource> (outside)), "None");
    for (const int outside : { 0, 7 })
        EXPECT_STREQ (modDestinationName (static_cast<ModDestination> (outside)), "None");
}

TEST (ModTypes, MathFunctions)
{
    const struct { int function; double v, result; } cases[] = {
        { 1, 0.5, 0.5 }, { 2, 0.5, 0.5 }, { 3, 0.5, 0.75 }, { 4, 0.5, 0.0 },
        { 5, 0.5, 0.25 }, { 6, 0.5, 0.125 }, { 7, 0.5, 0.5 }, { 8, 0.5, -0.5 },
        { 1, -2.0, -2.0 }, { 2, -2.0, 3.0 }, { 3, -2.0, -0.5 }, { 4, -2.0, -5.0 },
        { 5, -2.0, 4.0 }, { 6, -2.0, -8.0 }, { 7, -2.0, 2.0 }, { 8, -2.0, 2.0 },
        // outside 2 … 8: "x"
        { 0, 0.5, 0.5 }, { 9, 0.5, 0.5 }, { 0, -2.0, -2.0 }, { 9, -2.0, -2.0 }, { -5, 3.0, 3.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (applyModMathFunction (static_cast<ModMathFunction> (c.function), c.v), c.result)
            << "function " << c.function << " on " << c.v;

    EXPECT_STREQ (modMathFunctionName (static_cast<ModMathFunction> (0)), "x");
    EXPECT_STREQ (modMathFunctionName (static_cast<ModMathFunction> (9)), "x");
}

TEST (ModMatrix, SlotsStartWithTheDefaults)
{
    const ModSlot slot;
    EXPECT_FALSE (slot.isEnabled());
    EXPECT_EQ (slot.getSource(), ModSource::None);
    EXPECT_EQ (slot.getModificator(), ModSource::None);
    EXPECT_EQ (slot.getDestination(), ModDestination::None);
    EXPECT_EQ (slot.getMathFunction(), ModMathFunction::Identity);
    EXPECT_EQ (slot.getAmount(), 0.0);

    ModMatrix matrix (5);
    ASSERT_EQ (matrix.getNumSlots(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
    {
        const auto* s = matrix.getSlot (i);
        ASSERT_NE (s, nullptr);
        EXPECT_FALSE (s->isEnabled());
        EXPECT_EQ (s->getDestination(), ModDestination::None);
        EXPECT_EQ (s->getAmount(), 0.0);
    }
    EXPECT_EQ (matrix.getSlot (5), nullptr);
    EXPECT_EQ (static_cast<const ModMatrix&> (matrix).getSlot (5), nullptr);
    EXPECT_EQ (ModMatrix().getNumSlots(), ModMatrix::slotCount);
    EXPECT_EQ (ModMatrix (0).getNumSlots(), 0u);
    EXPECT_EQ (ModMatrix (0).getSlot (0), nullptr);
}

TEST (ModMatrix, CopyIsDeepAndKeepsEveryField)
{
    ModMatrix matrix (5);
    auto* slot = matrix.getSlot (3);
    slot->setEnabled (true);
    slot->setSource (ModSource::LFO2);
    slot->setModificator (ModSource::ModWheel);
    slot->setDestination (ModDestination::Pitch);
    slot->setMathFunction (ModMathFunction::Cube);
    slot->setAmount (-12.5);

    const ModMatrix copy (matrix);
    slot->setAmount (7.0);   // the copy owns its own slots
    ASSERT_EQ (copy.getNumSlots(), 5u);
    const auto* copied = copy.getSlot (3);
    ASSERT_NE (copied, slot);
    EXPECT_TRUE (copied->isEnabled());
    EXPECT_EQ (copied->getSource(), ModSource::LFO2);
    EXPECT_EQ (copied->getModificator(), ModSource::ModWheel);
    EXPECT_EQ (copied->getDestination(), ModDestination::Pitch);
    EXPECT_EQ (copied->getMathFunction(), ModMathFunction::Cube);
    EXPECT_EQ (copied->getAmount(), -12.5);
    EXPECT_FALSE (copy.getSlot (2)->isEnabled());
}

TEST (ModDestinationInfo, RowsAndFormattedAmounts)
{
    const struct { ModDestination destination; double minimum, maximum, step; const char* unit; const char* format; } rows[] = {
        { ModDestination::None, 0.0, 1.0, 0.1, "", "" },
        { ModDestination::FilterCutoff, -8.0, 8.0, 1.0 / 12.0, "oct", "{:.2f}" },
        { ModDestination::FilterResonance, -100.0, 100.0, 0.1, "%", "{:.1f}" },
        { ModDestination::Pitch, -96.0, 96.0, 0.1, "st", "{:.1f}" },
        { ModDestination::Pan, -100.0, 100.0, 0.1, "%", "{:.1f}" },
        { ModDestination::Amp, -100.0, 100.0, 0.1, "%", "{:.1f}" },
    };
    for (const auto& r : rows)
    {
        const auto& info = ModDestinationInfo::get (r.destination);
        EXPECT_EQ (info.destination, r.destination);
        EXPECT_EQ (info.minimum, r.minimum);
        EXPECT_EQ (info.maximum, r.maximum);
        EXPECT_EQ (info.step, r.step);
        EXPECT_EQ (info.defaultValue, 0.0);
        EXPECT_STREQ (info.unit, r.unit);
        EXPECT_STREQ (info.format, r.format);
    }
    EXPECT_EQ (&ModDestinationInfo::get (ModDestination::Pitch), &ModDestinationInfo::get (ModDestination::Pitch));
    EXPECT_EQ (ModDestinationInfo::get (static_cast<ModDestination> (9)).destination, ModDestination::None);

    const struct { ModDestination destination; double amount; const char* text; } texts[] = {
        { ModDestination::Pitch, 12.0, "12.0st" },
        { ModDestination::Pitch, -96.0, "-96.0st" },
        { ModDestination::FilterCutoff, -1.0 / 12.0, "-0.08oct" },
        { ModDestination::FilterCutoff, 8.0, "8.00oct" },
        { ModDestination::FilterCutoff, 0.125, "0.12oct" },   // nearest: 0.125 is exact, ties to even
        { ModDestination::Amp, 33.35, "33.4%" },               // 33.35 is stored just above
        { ModDestination::Pan, -0.04, "-0.0%" },
        { ModDestination::FilterResonance, 1000.0, "1000.0%" },
        { ModDestination::None, 0.5, "" },
    };
    for (const auto& t : texts)
        EXPECT_EQ (ModDestinationInfo::get (t.destination).formatAmount (t.amount), t.text) << t.amount;
}
