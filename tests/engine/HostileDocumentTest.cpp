#include "engine/instrument/Instrument.h"
#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/zone/Zone.h"
#include "engine/documents/DocumentReader.h"
#include "engine/documents/DocumentWriter.h"
#include "support/HostileDocuments.h"
#include "support/SineZones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace SamplerEngine;

namespace
{
    /** What the state interface does with bytes from a host: read them, and
        install the multi only when the whole document was read. */
    bool restoreState (Instrument& instrument, const std::string& bytes)
    {
        auto multi = SamplerEngine::readMultiDocument (bytes.data(), bytes.size());
        if (multi == nullptr)
            return false;
        instrument.setMulti (std::move (multi));
        return true;
    }

    bool rendersFinite (Instrument& instrument)
    {
        std::vector<float> left (256), right (256);
        BusTable table (8);
        for (auto& bus : table)
        {
            bus.active = true;
            bus.numSamples = 256;
            bus.channels = { left.data(), right.data() };
        }
        for (int note : { 48, 60, 72 })
            instrument.queueHostNoteOn (0, note, 100);
        for (int block = 0; block < 20; ++block)
        {
            std::fill (left.begin(), left.end(), 0.0f);
            std::fill (right.begin(), right.end(), 0.0f);
            instrument.renderBlock (table, 120.0);
            for (std::size_t i = 0; i < left.size(); ++i)
                if (! std::isfinite (left[i]) || ! std::isfinite (right[i]))
                    return false;
        }
        return true;
    }
}

TEST (HostileDocuments, AreRefusedOrReadAsTheFormatSaysWithoutChangingTheInstrumentOnRefusal)
{
    for (const auto& document : HostileDocuments::all())
    {
        SCOPED_TRACE (document.name);
        Instrument instrument;
        instrument.getMulti().getPart (2)->addZone (SineZones::makeZone ("before", 0, 127));
        const auto before = SamplerEngine::writeMultiDocument (instrument.getMulti());

        // Program import takes the same road; none of these is a program.
        EXPECT_EQ (SamplerEngine::readProgramDocument (document.text.data(), document.text.size()), nullptr);

        const bool installed = restoreState (instrument, document.text);
        if (document.outcome == HostileDocuments::Outcome::refused)
        {
            EXPECT_FALSE (installed);
            EXPECT_EQ (SamplerEngine::writeMultiDocument (instrument.getMulti()), before);
            continue;
        }

        ASSERT_TRUE (installed);
        EXPECT_TRUE (rendersFinite (instrument));
        // What the document makes is written back within a small multiple of its size.
        const auto saved = SamplerEngine::writeMultiDocument (instrument.getMulti());
        ASSERT_FALSE (saved.empty());
        EXPECT_LE (saved.size(), 16 * document.text.size() + 8192) << document.text.size();
        EXPECT_NE (SamplerEngine::readMultiDocument (saved.data(), saved.size()), nullptr);
    }
}

TEST (HostileDocuments, WhatTheFormatKeepsOfThemIsWhatTheItemsSay)
{
    const auto read = [] (const std::string& name)
    {
        for (const auto& document : HostileDocuments::all())
            if (document.name == name)
                return SamplerEngine::readMultiDocument (document.text.data(), document.text.size());
        return std::unique_ptr<Multi> {};
    };

    const auto manyLfos = read ("20,000 zones with LFO 63");
    ASSERT_NE (manyLfos, nullptr);
    ASSERT_EQ (manyLfos->getPart (0)->getZones().size(), 20000u);
    EXPECT_EQ (manyLfos->getPart (0)->getZones().front()->getNumLfos(), 3u);   // num 63 is discarded

    const auto longSteps = read ("a custom step text of 20 MB");
    ASSERT_NE (longSteps, nullptr);
    EXPECT_EQ (longSteps->getPart (0)->getZones().front()->getLfo (1)->getNumSteps(), LfoSettings::reservedSteps);

    EXPECT_TRUE (read ("sample rate 0")->getPart (0)->getZones().empty());
    const auto loops = read ("loop points of 3,000,000,000");
    EXPECT_EQ (loops->getPart (0)->getZones().front()->getWave()->getLoopStart(), 0u);
    EXPECT_EQ (loops->getPart (0)->getZones().front()->getWave()->getLoopEnd(), 0u);
}
