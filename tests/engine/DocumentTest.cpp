#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/zone/Zone.h"
#include "engine/documents/DocumentReader.h"
#include "engine/documents/DocumentWriter.h"
#include "persistence/TextForms.h"
#include "support/TestDocuments.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <tuple>

using namespace SamplerEngine;
using namespace TestDocuments;
using namespace std::string_literals;

namespace
{
    // What a double setting becomes on its way through the document: shortest
    // text of the double, read back as a 32-bit float.
    double throughFloat (double value) { return static_cast<double> (static_cast<float> (value)); }
    // Two-decimal settings: rounded text, read back as a float.
    double throughTwoDecimals (double value) { return std::strtof (Persistence::twoDecimalReal (value).c_str(), nullptr); }
    // Custom steps: rounded text, read back as a double.
    double throughTwoDecimalDouble (double value) { return std::strtod (Persistence::twoDecimalReal (value).c_str(), nullptr); }

    struct WaveSpec
    {
        std::uint16_t channels;
        std::uint16_t bits;
        std::uint32_t frames;
        std::int64_t loopStart;
        std::int64_t loopEnd;
        bool looped;
    };

    std::unique_ptr<WaveFile> makeWave (const WaveSpec& spec, unsigned seed)
    {
        std::mt19937 random (seed);
        std::vector<std::uint8_t> data (static_cast<std::size_t> (spec.frames) * spec.channels * spec.bits / 8);
        for (auto& byte : data)
            byte = static_cast<std::uint8_t> (random());
        return std::make_unique<WaveFile> (spec.channels, 44100u + seed, spec.bits, spec.frames, std::move (data),
                                           spec.loopStart, spec.loopEnd, spec.looped);
    }

    /** A zone with every setting away from its default, varied by k. */
    std::unique_ptr<Zone> makeRichZone (int k, const WaveSpec& spec)
    {
        auto zone = std::make_unique<Zone> ("Zone " + std::to_string (k) + " <Bass> & \xc3\xa9", makeWave (spec, static_cast<unsigned> (k)),
                                            40 + k, 70 + k, 2 + k);
        const auto f = static_cast<float> (k);
        zone->setPlayMode (static_cast<PlayMode> (2 + k % 3));
        zone->setDetune (-12.345f + f);
        zone->setPan (-0.3f + 0.1f * f);
        zone->setGain (0.7f + f);
        zone->setKeyTrack (55.5f - f);
        zone->setPitchBendRange (7.0f + f);
        zone->setReverse (true);
        zone->setMinVelocity (10 + k);
        zone->setMaxVelocity (100 + k);
        zone->setOutputBus (1 + k % 7);

        for (auto* envelope : { zone->getAEG(), zone->getEG2() })
        {
            envelope->setAttack (0.1 + 0.01 * k);
            envelope->setDecay (0.2345);
            envelope->setSustain (0.6 - 0.05 * k);
            envelope->setRelease (0.77 + (envelope == zone->getEG2() ? 0.1 : 0.0));
        }

        for (std::size_t i = 0; i < zone->getNumLfos(); ++i)
        {
            auto* lfo = zone->getLfo (i);
            const auto d = static_cast<double> (i);
            lfo->setWaveform (static_cast<LfoWaveform> (5 + (k + static_cast<int> (i)) % 3));
            lfo->setFrequency (2.5 + d + k);
            lfo->setSyncEnabled (true);
            lfo->setSyncBeats (3.14159 + d);
            lfo->setDelaySyncEnabled (true);
            lfo->setDelaySecs (0.125 + d);
            lfo->setDelayBeats (1.337);
            lfo->setFadeInSyncEnabled (true);
            lfo->setFadeInSecs (2.718);
            lfo->setFadeInBeats (0.5 + d);
            lfo->setOnceEnabled (true);
            lfo->setRandomPhaseEnabled (true);
            lfo->setQuantizeEnabled (true);
            lfo->setQuantize (7 + i);
            lfo->setSteps ({ 0.5, -0.25, 0.333, 1.0, -0.999 + 0.1 * d });
        }

        auto* filter = zone->getFilter();
        filter->setType (k % 2 == 0 ? FilterType::LowPass : FilterType::HighPass);
        filter->setCutoff (0.4 + 0.01 * k);
        filter->setResonance (0.3);

        auto* matrix = zone->getModMatrix();
        for (std::size_t i = 0; i < matrix->getNumSlots(); ++i)
        {
            auto* slot = matrix->getSlot (i);
            const auto n = static_cast<int> (i) + k;
            slot->setEnabled (i % 2 == 0);
            slot->setSource (static_cast<ModSource> (2 + n % 13));
            slot->setModificator (static_cast<ModSource> (2 + (n + 5) % 13));
            slot->setDestination (static_cast<ModDestination> (2 + n % 5));
            slot->setMathFunction (static_cast<ModMathFunction> (2 + n % 7));
            slot->setAmount (-0.75 + 0.3 * static_cast<double> (i));
        }
        return zone;
    }

    void expectSameEnvelope (const EnvelopeSettings& read, const EnvelopeSettings& written)
    {
        EXPECT_EQ (read.getAttack(), throughFloat (written.getAttack()));
        EXPECT_EQ (read.getDecay(), throughFloat (written.getDecay()));
        EXPECT_EQ (read.getSustain(), throughFloat (written.getSustain()));
        EXPECT_EQ (read.getRelease(), throughFloat (written.getRelease()));
    }

    void expectSameLfo (const LfoSettings& read, const LfoSettings& written)
    {
        EXPECT_EQ (read.getWaveform(), written.getWaveform());
        EXPECT_EQ (read.getFrequency(), throughFloat (written.getFrequency()));
        EXPECT_EQ (read.isSyncEnabled(), written.isSyncEnabled());
        EXPECT_EQ (read.getSyncBeats(), throughTwoDecimals (written.getSyncBeats()));
        EXPECT_EQ (read.isDelaySyncEnabled(), written.isDelaySyncEnabled());
        EXPECT_EQ (read.getDelaySecs(), throughTwoDecimals (written.getDelaySecs()));
        EXPECT_EQ (read.getDelayBeats(), throughTwoDecimals (written.getDelayBeats()));
        EXPECT_EQ (read.isFadeInSyncEnabled(), written.isFadeInSyncEnabled());
        EXPECT_EQ (read.getFadeInSecs(), throughTwoDecimals (written.getFadeInSecs()));
        EXPECT_EQ (read.getFadeInBeats(), throughTwoDecimals (written.getFadeInBeats()));
        EXPECT_EQ (read.isOnceEnabled(), written.isOnceEnabled());
        EXPECT_EQ (read.isRandomPhaseEnabled(), written.isRandomPhaseEnabled());
        EXPECT_EQ (read.isQuantizeEnabled(), written.isQuantizeEnabled());
        EXPECT_EQ (read.getQuantize(), written.getQuantize());

        const auto writtenSteps = written.getSteps();
        const auto readSteps = read.getSteps();
        ASSERT_EQ (readSteps.size(), writtenSteps.size());
        for (std::size_t i = 0; i < readSteps.size(); ++i)
            EXPECT_EQ (readSteps[i], throughTwoDecimalDouble (writtenSteps[i])) << "step " << i;
    }

    void expectSameWave (const WaveFile& read, const WaveFile& written)
    {
        EXPECT_EQ (read.getFormatTag(), 1u);
        EXPECT_EQ (read.getNumChannels(), written.getNumChannels());
        EXPECT_EQ (read.getSampleRate(), written.getSampleRate());
        EXPECT_EQ (read.getBitsPerSample(), written.getBitsPerSample());
        EXPECT_EQ (read.getNumFrames(), written.getNumFrames());
        EXPECT_EQ (read.getLoopStart(), written.getLoopStart());
        EXPECT_EQ (read.getLoopEnd(), written.getLoopEnd());
        EXPECT_EQ (read.isLooped(), written.isLooped());
        EXPECT_TRUE (read.getData() == written.getData());
        ASSERT_NE (read.getConverter(), nullptr);
        for (std::uint32_t frame = 0; frame < read.getNumFrames(); frame += 97)
            for (std::int32_t channel = 0; channel < read.getNumChannels(); ++channel)
                EXPECT_EQ (read.getSample (channel, frame), written.getSample (channel, frame));
    }

    void expectSameZone (const Zone& read, const Zone& written)
    {
        SCOPED_TRACE (written.getName());
        EXPECT_EQ (read.getName(), written.getName());
        EXPECT_EQ (read.getPlayMode(), written.getPlayMode());
        EXPECT_EQ (read.getDetune(), written.getDetune());
        EXPECT_EQ (read.getPan(), written.getPan());
        EXPECT_EQ (read.getGain(), written.getGain());
        EXPECT_EQ (read.getKeyTrack(), written.getKeyTrack());
        EXPECT_EQ (read.getPitchBendRange(), written.getPitchBendRange());
        EXPECT_EQ (read.isReverse(), written.isReverse());
        EXPECT_EQ (read.getBaseNote(), written.getBaseNote());
        EXPECT_EQ (read.getMinNote(), written.getMinNote());
        EXPECT_EQ (read.getMaxNote(), written.getMaxNote());
        EXPECT_EQ (read.getMinVelocity(), written.getMinVelocity());
        EXPECT_EQ (read.getMaxVelocity(), written.getMaxVelocity());
        EXPECT_EQ (read.getLayer(), written.getLayer());
        EXPECT_EQ (read.getOutputBus(), written.getOutputBus());

        expectSameEnvelope (*read.getAEG(), *written.getAEG());
        expectSameEnvelope (*read.getEG2(), *written.getEG2());

        ASSERT_EQ (read.getNumLfos(), written.getNumLfos());
        for (std::size_t i = 0; i < read.getNumLfos(); ++i)
            expectSameLfo (*read.getLfo (i), *written.getLfo (i));

        EXPECT_EQ (read.getFilter()->getType(), written.getFilter()->getType());
        EXPECT_EQ (read.getFilter()->getCutoff(), throughFloat (written.getFilter()->getCutoff()));
        EXPECT_EQ (read.getFilter()->getResonance(), throughFloat (written.getFilter()->getResonance()));

        ASSERT_EQ (read.getModMatrix()->getNumSlots(), written.getModMatrix()->getNumSlots());
        for (std::size_t i = 0; i < read.getModMatrix()->getNumSlots(); ++i)
        {
            const auto& r = *read.getModMatrix()->getSlot (i);
            const auto& w = *written.getModMatrix()->getSlot (i);
            EXPECT_EQ (r.isEnabled(), w.isEnabled());
            EXPECT_EQ (r.getSource(), w.getSource());
            EXPECT_EQ (r.getModificator(), w.getModificator());
            EXPECT_EQ (r.getDestination(), w.getDestination());
            EXPECT_EQ (r.getMathFunction(), w.getMathFunction());
            EXPECT_EQ (r.getAmount(), throughFloat (w.getAmount()));
        }

        expectSameWave (*read.getWave(), *written.getWave());
    }

    std::unique_ptr<Multi> readMulti (const std::string& text)
    {
        return SamplerEngine::readMultiDocument (text.data(), text.size());
    }

    const Zone* onlyZoneOfPartZero (const Multi& multi)
    {
        const auto& zones = multi.getPart (0)->getZones();
        return zones.size() == 1 ? zones.front().get() : nullptr;
    }
}

TEST (Document, MultiRoundTripKeepsEveryPartZoneAndSetting)
{
    const std::vector<std::pair<std::size_t, WaveSpec>> zones {
        { 0, { 1, 8, 1001, 10, 900, true } },
        { 0, { 2, 16, 2000, 0, 1999, false } },
        { 5, { 2, 8, 333, 100, 5000, true } },     // loop end past the wave: clamped on both sides
        { 15, { 1, 16, 4096, 4000, 17, true } },
    };

    Multi multi;
    int k = 0;
    for (const auto& [partIndex, spec] : zones)
        multi.getPart (partIndex)->addZone (makeRichZone (k++, spec));

    const auto text = SamplerEngine::writeMultiDocument (multi);
    const auto read = readMulti (text);
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->getOwner(), nullptr);

    for (std::size_t p = 0; p < partCount; ++p)
    {
        SCOPED_TRACE (p);
        const auto* part = read->getPart (p);
        ASSERT_NE (part, nullptr);
        EXPECT_EQ (part->getIndex(), p);
        EXPECT_EQ (part->getMulti(), read.get());

        const auto& writtenZones = multi.getPart (p)->getZones();
        ASSERT_EQ (part->getZones().size(), writtenZones.size());
        for (std::size_t z = 0; z < writtenZones.size(); ++z)
            expectSameZone (*part->getZones()[z], *writtenZones[z]);
    }
}

TEST (Document, ProgramDocumentHasTheExactText)
{
    // A hand-built zone, smaller than an editor zone: one LFO at entry 1 (entry
    // 0 empty, so not written), one mod slot.
    auto zone = std::make_unique<Zone>();
    zone->setName ("Kick <1>");
    zone->setPlayMode (PlayMode::LoopUntilRelease);
    zone->setDetune (0.1f);
    zone->setPan (-0.25f);
    zone->setGain (100000.0f);
    zone->setReverse (true);
    zone->setBaseNote (36);
    zone->setMinNote (36);
    zone->setMaxNote (40);
    zone->setMinVelocity (1);
    zone->setMaxVelocity (127);
    zone->setLayer (-2);
    zone->setOutputBus (7);
    zone->setAEG (std::make_unique<EnvelopeSettings>());
    zone->getAEG()->setAttack (0.0001);
    zone->setEG2 (std::make_unique<EnvelopeSettings>());
    zone->getEG2()->setSustain (0.5);
    auto lfo = std::make_unique<LfoSettings>();
    lfo->setWaveform (static_cast<LfoWaveform> (9));
    lfo->setFrequency (2.5);
    lfo->setSyncBeats (1.0 / 3.0);
    lfo->setSteps ({ 0.5, -0.255, 1.0 });
    lfo->setQuantizeEnabled (true);
    lfo->setQuantize (3);
    zone->getLfoList().push_back (nullptr);
    zone->getLfoList().push_back (std::move (lfo));
    zone->setFilter (std::make_unique<FilterSettings>());
    zone->getFilter()->setType (FilterType::HighPass);
    zone->getFilter()->setCutoff (0.5);
    zone->setModMatrix (std::make_unique<ModMatrix> (1));
    auto* slot = zone->getModMatrix()->getSlot (0);
    slot->setSource (ModSource::RandomBipolar);
    slot->setModificator (ModSource::LFO2);
    slot->setDestination (ModDestination::FilterCutoff);
    slot->setMathFunction (ModMathFunction::BipolarToUnipolar);
    slot->setAmount (-1.5);
    slot->setEnabled (true);
    zone->setWave (std::make_unique<WaveFile> (std::uint16_t { 1 }, 22050u, std::uint16_t { 8 }, 3u,
                                               std::vector<std::uint8_t> { 0x80, 0xff, 0x00 }, 1, 2, true));

    Part part (3, nullptr);
    part.addZone (std::move (zone));

    const std::string expected = R"(<?xml version="1.0"?>
<part num="3">
  <samples>
    <sample name="Kick &lt;1&gt;">
      <playmode>LoopUntilRelease</playmode>
      <detune>0.1</detune>
      <pan>-0.25</pan>
      <gain>1e+05</gain>
      <keytrack>100</keytrack>
      <pitchbendrange>2</pitchbendrange>
      <reverse>true</reverse>
      <basenote>36</basenote>
      <minnote>36</minnote>
      <maxnote>40</maxnote>
      <minvelocity>1</minvelocity>
      <maxvelocity>127</maxvelocity>
      <layer>-2</layer>
      <outputbus>7</outputbus>
      <envelope type="amplitude">
        <attack>1e-04</attack>
        <decay>0</decay>
        <sustain>1</sustain>
        <release>0</release>
      </envelope>
      <envelope type="eg2">
        <attack>0</attack>
        <decay>0</decay>
        <sustain>0.5</sustain>
        <release>0</release>
      </envelope>
      <lfo num="1">
        <waveform>None</waveform>
        <frequency>2.5</frequency>
        <syncenabled>false</syncenabled>
        <syncbeats>0.33</syncbeats>
        <delaysyncenabled>false</delaysyncenabled>
        <delaysecs>0.00</delaysecs>
        <delaybeats>0.00</delaybeats>
        <fadeinsyncenabled>false</fadeinsyncenabled>
        <fadeinsecs>0.00</fadeinsecs>
        <fadeinbeats>0.00</fadeinbeats>
        <onceenabled>false</onceenabled>
        <randomphaseenabled>false</randomphaseenabled>
        <custom quantizeenabled="true" quantize="3">0.50,-0.26,1.00</custom>
      </lfo>
      <filter>
        <cutoff>0.5</cutoff>
        <resonance>0</resonance>
        <type>HighPass</type>
      </filter>
      <modmatrix>
        <modslot>
          <src>Random+-</src>
          <mod>LFO2</mod>
          <dest>FilterCutoff</dest>
          <mathfunc>+--&gt;+</mathfunc>
          <amt>-1.5</amt>
          <enabled>true</enabled>
        </modslot>
      </modmatrix>
      <wave>
        <nchannels>1</nchannels>
        <samplerate>22050</samplerate>
        <nbits>8</nbits>
        <nsamples>3</nsamples>
        <loopstart>1</loopstart>
        <loopend>2</loopend>
        <islooped>true</islooped>
        <data>gP8A</data>
      </wave>
    </sample>
  </samples>
</part>
)";
    EXPECT_EQ (SamplerEngine::writeProgramDocument (part), expected);

    // Read back as a program: an unlinked part with its index.
    const auto read = SamplerEngine::readProgramDocument (expected.data(), expected.size());
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->getIndex(), 3u);
    EXPECT_EQ (read->getMulti(), nullptr);
    ASSERT_EQ (read->getZones().size(), 1u);
    const auto& readZone = *read->getZones().front();
    EXPECT_EQ (readZone.getName(), "Kick <1>");
    EXPECT_EQ (readZone.getNumLfos(), 3u);   // entry 1 as read, 0 and 2 filled in
    EXPECT_EQ (readZone.getLfo (1)->getWaveform(), static_cast<LfoWaveform> (8));
    EXPECT_EQ (readZone.getLfo (0)->getFrequency(), 1.0);
    EXPECT_EQ (readZone.getModMatrix()->getNumSlots(), 5u);
    EXPECT_EQ (readZone.getModMatrix()->getSlot (0)->getMathFunction(), ModMathFunction::BipolarToUnipolar);
    EXPECT_EQ (readZone.getModMatrix()->getSlot (1)->getSource(), ModSource::None);
}

namespace
{
    using MultiCheck = std::function<void (const Multi&)>;

    struct DocumentCase
    {
        const char* description;
        std::string text;
        MultiCheck check;   // none: the whole document must be abandoned
    };

    std::string modslots (int count)
    {
        std::string text = "<modmatrix>";
        for (int i = 1; i <= count; ++i)
            text += "<modslot>" + element ("amt", std::to_string (i)) + element ("src", "velocity") + "</modslot>";
        return text + "</modmatrix>";
    }

    MultiCheck zoneDropped()
    {
        return [] (const Multi& multi) { EXPECT_TRUE (multi.getPart (0)->getZones().empty()); };
    }

    MultiCheck withZone (std::function<void (const Zone&)> check)
    {
        return [check] (const Multi& multi)
        {
            const auto* zone = onlyZoneOfPartZero (multi);
            ASSERT_NE (zone, nullptr);
            check (*zone);
        };
    }

    std::vector<DocumentCase> documentCases()
    {
        std::vector<DocumentCase> cases;
        const auto add = [&cases] (const char* description, std::string text, MultiCheck check)
        {
            cases.push_back ({ description, std::move (text), std::move (check) });
        };

        add ("a minimal zone gets every default", multiWithSample (SampleText {}), withZone ([] (const Zone& zone)
        {
            EXPECT_EQ (zone.getPlayMode(), PlayMode::Standard);
            EXPECT_EQ (zone.getGain(), 1.0f);
            EXPECT_EQ (zone.getKeyTrack(), 100.0f);
            EXPECT_EQ (zone.getPitchBendRange(), 2.0f);
            EXPECT_EQ (zone.getLayer(), 0);
            EXPECT_EQ (zone.getOutputBus(), 0);
            EXPECT_EQ (zone.getAEG()->getSustain(), 1.0);
            ASSERT_NE (zone.getEG2(), nullptr);
            EXPECT_EQ (zone.getEG2()->getSustain(), 1.0);
            ASSERT_EQ (zone.getNumLfos(), 3u);
            EXPECT_EQ (zone.getLfo (2)->getWaveform(), LfoWaveform::Triangle);
            EXPECT_EQ (zone.getLfo (2)->getSyncBeats(), 4.0);
            EXPECT_EQ (zone.getLfo (2)->getQuantize(), 12u);
            EXPECT_EQ (zone.getLfo (2)->getSteps(), (std::vector<double> { 1.0, -1.0 }));
            EXPECT_EQ (zone.getFilter()->getCutoff(), 1.0);
            EXPECT_EQ (zone.getFilter()->getType(), FilterType::None);
            EXPECT_EQ (zone.getModMatrix()->getNumSlots(), 0u);   // no modmatrix: no slots at all
            EXPECT_EQ (zone.getWave()->getNumFrames(), 4u);
            EXPECT_EQ (zone.getWave()->getLoopEnd(), 2u);
            EXPECT_TRUE (zone.getWave()->isLooped());
        }));
        add ("lfo num 4 alone gives five LFOs", multiWithSample (sampleWith ("<lfo num=\"4\"><frequency>3</frequency></lfo>")),
             withZone ([] (const Zone& zone)
        {
            ASSERT_EQ (zone.getNumLfos(), 5u);
            EXPECT_EQ (zone.getLfo (4)->getFrequency(), 3.0);
            for (std::size_t i = 0; i < 4; ++i)
                EXPECT_EQ (zone.getLfo (i)->getFrequency(), 1.0);
        }));
        add ("lfo num 7 is the last one kept", multiWithSample (sampleWith ("<lfo num=\"7\"/>")),
             withZone ([] (const Zone& zone) { EXPECT_EQ (zone.getNumLfos(), 8u); }));
        add ("lfo num 8, 63 and -1 are discarded",
             multiWithSample (sampleWith ("<lfo num=\"8\"><frequency>3</frequency></lfo><lfo num=\"63\"/><lfo num=\"-1\"/>")),
             withZone ([] (const Zone& zone)
        {
            ASSERT_EQ (zone.getNumLfos(), 3u);
            EXPECT_EQ (zone.getLfo (0)->getFrequency(), 1.0);
        }));
        add ("lfo without num is entry 0; the later one stays",
             multiWithSample (sampleWith ("<lfo><frequency>3</frequency></lfo><lfo num=\" 0\"><frequency>5</frequency></lfo>")),
             withZone ([] (const Zone& zone) { EXPECT_EQ (zone.getLfo (0)->getFrequency(), 5.0); }));
        add ("seven modslots keep the first five", multiWithSample (sampleWith (modslots (7))), withZone ([] (const Zone& zone)
        {
            ASSERT_EQ (zone.getModMatrix()->getNumSlots(), 5u);
            EXPECT_EQ (zone.getModMatrix()->getSlot (4)->getAmount(), 5.0);
            EXPECT_EQ (zone.getModMatrix()->getSlot (4)->getSource(), ModSource::Velocity);
        }));
        add ("two modslots are filled up with three default ones", multiWithSample (sampleWith (modslots (2))),
             withZone ([] (const Zone& zone)
        {
            ASSERT_EQ (zone.getModMatrix()->getNumSlots(), 5u);
            EXPECT_EQ (zone.getModMatrix()->getSlot (1)->getAmount(), 2.0);
            for (std::size_t i = 2; i < 5; ++i)
            {
                const auto* slot = zone.getModMatrix()->getSlot (i);
                EXPECT_EQ (slot->getAmount(), 0.0);
                EXPECT_EQ (slot->getSource(), ModSource::None);
                EXPECT_FALSE (slot->isEnabled());
            }
        }));
        add ("a sixth modslot is not even read",
             multiWithSample (sampleWith (modslots (5).insert (modslots (5).size() - std::string ("</modmatrix>").size(),
                                                               "<modslot>" + element ("amt", "x") + "</modslot>"))),
             withZone ([] (const Zone& zone) { EXPECT_EQ (zone.getModMatrix()->getNumSlots(), 5u); }));
        add ("play mode names are exact", multiWithSample (sampleWith (element ("playmode", "loop"))),
             withZone ([] (const Zone& zone) { EXPECT_EQ (zone.getPlayMode(), PlayMode::Standard); }));
        add ("play mode Shot", multiWithSample (sampleWith (element ("playmode", "Shot"))),
             withZone ([] (const Zone& zone) { EXPECT_EQ (zone.getPlayMode(), PlayMode::Shot); }));
        add ("filter type names are lenient",
             multiWithSample (sampleWith ("<filter>" + element ("type", "LOWPASS") + "</filter>")),
             withZone ([] (const Zone& zone) { EXPECT_EQ (zone.getFilter()->getType(), FilterType::LowPass); }));
        add ("an unknown filter type is None",
             multiWithSample (sampleWith ("<filter>" + element ("type", "BandPass") + "</filter>")),
             withZone ([] (const Zone& zone) { EXPECT_EQ (zone.getFilter()->getType(), FilterType::None); }));
        add ("reverse must be exactly true", multiWithSample (sampleWith (element ("reverse", "True"))),
             withZone ([] (const Zone& zone) { EXPECT_FALSE (zone.isReverse()); }));
        add ("islooped must be exactly true", multiWithSample (sampleWithWave ([] (WaveText& w) { w.islooped = " true"s; })),
             withZone ([] (const Zone& zone) { EXPECT_FALSE (zone.getWave()->isLooped()); }));
        add ("enabled is lenient", multiWithSample (sampleWith ("<modmatrix><modslot>" + element ("enabled", " TRUE \n")
                                                                + element ("dest", "\tpitch ") + element ("mathfunc", "X^3")
                                                                + "</modslot></modmatrix>")),
             withZone ([] (const Zone& zone)
        {
            const auto* slot = zone.getModMatrix()->getSlot (0);
            EXPECT_TRUE (slot->isEnabled());
            EXPECT_EQ (slot->getDestination(), ModDestination::Pitch);
            EXPECT_EQ (slot->getMathFunction(), ModMathFunction::Cube);
        }));
        add ("cutoff and resonance are clamped",
             multiWithSample (sampleWith ("<filter>" + element ("cutoff", "1.5") + element ("resonance", "-0.2") + "</filter>")),
             withZone ([] (const Zone& zone)
        {
            EXPECT_EQ (zone.getFilter()->getCutoff(), 1.0);
            EXPECT_EQ (zone.getFilter()->getResonance(), 0.0);
        }));
        add ("cutoff -0.2", multiWithSample (sampleWith ("<filter>" + element ("cutoff", "-0.2") + "</filter>")),
             withZone ([] (const Zone& zone) { EXPECT_EQ (zone.getFilter()->getCutoff(), 0.0); }));
        add ("custom steps", multiWithSample (sampleWith ("<lfo num=\"0\"><custom quantize=\" 5 \" quantizeenabled=\"TRUE\">0.50,-0.25,1.00</custom></lfo>"
                                                        "<lfo num=\"1\"><custom/></lfo>")),
             withZone ([] (const Zone& zone)
        {
            EXPECT_EQ (zone.getLfo (0)->getSteps(), (std::vector<double> { 0.5, -0.25, 1.0 }));
            EXPECT_EQ (zone.getLfo (0)->getQuantize(), 5u);
            EXPECT_TRUE (zone.getLfo (0)->isQuantizeEnabled());
            EXPECT_TRUE (zone.getLfo (1)->getSteps().empty());
            EXPECT_EQ (zone.getLfo (1)->getQuantize(), 12u);
        }));
        add ("a custom list longer than 128 steps keeps 128", [] {
                 std::vector<std::string> steps (300, "0.25");
                 return multiWithSample (sampleWith ("<lfo><custom>" + Persistence::join (steps, ",") + "</custom></lfo>"));
             }(),
             withZone ([] (const Zone& zone) { EXPECT_EQ (zone.getLfo (0)->getNumSteps(), LfoSettings::reservedSteps); }));
        add ("waveform names are lenient; unknown ones give 8",
             multiWithSample (sampleWith ("<lfo num=\"0\">" + element ("waveform", " SAWTOOTH") + "</lfo><lfo num=\"1\">"
                                          + element ("waveform", "Square") + "</lfo>")),
             withZone ([] (const Zone& zone)
        {
            EXPECT_EQ (zone.getLfo (0)->getWaveform(), LfoWaveform::Sawtooth);
            EXPECT_EQ (zone.getLfo (1)->getWaveform(), static_cast<LfoWaveform> (8));
        }));
        add ("an eg2 envelope, and one of another type discarded",
             multiWithSample (sampleWith ("<envelope type=\"eg2\">" + element ("sustain", "0.25") + "</envelope>"
                                          "<envelope type=\"eg3\">" + element ("sustain", "0.5") + "</envelope>")),
             withZone ([] (const Zone& zone)
        {
            EXPECT_EQ (zone.getEG2()->getSustain(), 0.25);
            EXPECT_EQ (zone.getAEG()->getSustain(), 1.0);
        }));
        add ("values read twice: the later stays; comments and unknown elements are skipped",
             multiWithSample (sampleWith (element ("detune", "5") + "<!-- note -->" + element ("unknown", "x") + element ("detune", "-7.5"))),
             withZone ([] (const Zone& zone) { EXPECT_EQ (zone.getDetune(), -7.5f); }));
        add ("ranges are not checked beyond being non-negative",
             multiWithSample ([] { SampleText s; s.keysAndVelocities = element ("basenote", "200") + element ("minnote", "90")
                                      + element ("maxnote", "10") + element ("minvelocity", "127") + element ("maxvelocity", "0"); return s; }()),
             withZone ([] (const Zone& zone)
        {
            EXPECT_EQ (zone.getBaseNote(), 200);
            EXPECT_EQ (zone.getMinNote(), 90);
            EXPECT_EQ (zone.getMaxNote(), 10);
        }));

        add ("loopend 4294967295 counts as missing", multiWithSample (sampleWithWave ([] (WaveText& w) { w.loopend = "4294967295"s; })),
             zoneDropped());
        add ("base64 data shorter than the header promises", multiWithSample (sampleWithWave ([] (WaveText& w) { w.nsamples = "5"s; })),
             zoneDropped());
        add ("malformed base64 data", multiWithSample (sampleWithWave ([] (WaveText& w) { w.data = "AAAA*AAA"s; })), zoneDropped());
        add ("a header whose byte count is huge",
             multiWithSample (sampleWithWave ([] (WaveText& w) { w.nsamples = "4294967294"s; w.nchannels = "65535"s; w.nbits = "65528"s; })),
             zoneDropped());
        add ("no channels", multiWithSample (sampleWithWave ([] (WaveText& w) { w.nchannels = "0"s; })), zoneDropped());
        add ("channels kept in 16 bits: 65536 is 0", multiWithSample (sampleWithWave ([] (WaveText& w) { w.nchannels = "65536"s; })),
             zoneDropped());
        add ("a 12-bit wave is kept, a byte a sample, without a converter",
             multiWithSample (sampleWithWave ([] (WaveText& w) { w.nbits = "12"s; w.nsamples = "8"s; w.loopend = "7"s; })),
             withZone ([] (const Zone& zone)
        {
            EXPECT_EQ (zone.getWave()->getBitsPerSample(), 12);
            EXPECT_EQ (zone.getWave()->getNumFrames(), 8u);
            EXPECT_EQ (zone.getWave()->getConverter(), nullptr);
        }));
        add ("a 12-bit wave whose frames the data cannot cover",
             multiWithSample (sampleWithWave ([] (WaveText& w) { w.nbits = "12"s; w.nsamples = "9"s; })), zoneDropped());
        add ("4 bits a sample", multiWithSample (sampleWithWave ([] (WaveText& w) { w.nbits = "4"s; })), zoneDropped());
        add ("channels are not wrapped into 16 bits: 65537 is not 1",
             multiWithSample (sampleWithWave ([] (WaveText& w) { w.nchannels = "65537"s; })), zoneDropped());
        add ("bits are not wrapped into 16 bits: 65552 is not 16",
             multiWithSample (sampleWithWave ([] (WaveText& w) { w.nbits = "65552"s; })), zoneDropped());
        add ("sample rate 0", multiWithSample (sampleWithWave ([] (WaveText& w) { w.samplerate = "0"s; })), zoneDropped());
        add ("sample rate 2^31 does not parse as the format's 32-bit signed number",
             multiWithSample (sampleWithWave ([] (WaveText& w) { w.samplerate = "2147483648"s; })), nullptr);
        add ("sample rate 2^31 - 1 is the highest", multiWithSample (sampleWithWave ([] (WaveText& w) { w.samplerate = "2147483647"s; })),
             withZone ([] (const Zone& zone) { EXPECT_EQ (zone.getWave()->getSampleRate(), 2147483647); }));
        add ("loop points of 2^31 and more are negative in the format: frame 0",
             multiWithSample (sampleWithWave ([] (WaveText& w) { w.loopstart = "3000000000"s; w.loopend = "2147483648"s; })),
             withZone ([] (const Zone& zone)
        {
            EXPECT_EQ (zone.getWave()->getLoopStart(), 0u);
            EXPECT_EQ (zone.getWave()->getLoopEnd(), 0u);
        }));
        add ("loop point 2^31 - 1 is clamped to the last frame",
             multiWithSample (sampleWithWave ([] (WaveText& w) { w.loopstart = "2147483647"s; })),
             withZone ([] (const Zone& zone) { EXPECT_EQ (zone.getWave()->getLoopStart(), 3u); }));
        add ("negative sample rate", multiWithSample (sampleWithWave ([] (WaveText& w) { w.samplerate = "-1"s; })), zoneDropped());
        add ("empty data", multiWithSample (sampleWithWave ([] (WaveText& w) { w.data = ""s; })), zoneDropped());
        add ("no data element", multiWithSample (sampleWithWave ([] (WaveText& w) { w.withData = false; })), zoneDropped());
        add ("a zone without a name", multiWithSample ([] { SampleText s; s.nameAttribute = ""; return s; }()), zoneDropped());
        add ("a zone without an amplitude envelope", multiWithSample ([] { SampleText s; s.amplitudeEnvelope = ""; return s; }()),
             zoneDropped());
        add ("a negative output bus", multiWithSample (sampleWith (element ("outputbus", "-1"))), zoneDropped());
        add ("a zone without a basenote", multiWithSample ([] { SampleText s; s.keysAndVelocities = element ("minnote", "1")
                                                                   + element ("maxnote", "2") + element ("minvelocity", "1")
                                                                   + element ("maxvelocity", "2"); return s; }()),
             zoneDropped());
        add ("a dropped zone leaves its neighbours",
             multiText ({ partText ("0", { [] { SampleText s; s.nameAttribute = ""; return s.toText(); }(), SampleText {}.toText() }) }),
             withZone ([] (const Zone& zone) { EXPECT_EQ (zone.getName(), "zone"); }));

        add ("only parts 2 and 7", multiText ({ partText ("7", { SampleText {}.toText() }), partText ("2", { SampleText {}.toText(), SampleText {}.toText() }) }),
             [] (const Multi& multi)
        {
            for (std::size_t p = 0; p < partCount; ++p)
            {
                const auto* part = multi.getPart (p);
                EXPECT_EQ (part->getIndex(), p);
                EXPECT_EQ (part->getZones().size(), p == 2 ? 2u : p == 7 ? 1u : 0u) << p;
            }
        });
        add ("part num 16 is discarded, the later of two parts 3 stays",
             multiText ({ partText ("16", { SampleText {}.toText() }), partText ("3", { SampleText {}.toText() }), partText ("3", {}) }),
             [] (const Multi& multi)
        {
            for (std::size_t p = 0; p < partCount; ++p)
                EXPECT_TRUE (multi.getPart (p)->getZones().empty()) << p;
        });
        add ("parts and samples containers add up",
             "<zentraphine><parts>" + partText ("1", { SampleText {}.toText() }) + "</parts><parts><part num=\"1\"><samples>"
                 + SampleText {}.toText() + "</samples><samples>" + SampleText {}.toText() + "</samples></part></parts></zentraphine>",
             [] (const Multi& multi) { EXPECT_EQ (multi.getPart (1)->getZones().size(), 2u); });

        add ("detune abc abandons the document", multiWithSample (sampleWith (element ("detune", "abc"))), nullptr);
        add ("a bad number in a zone that would be dropped still abandons",
             multiWithSample ([] { SampleText s; s.nameAttribute = ""; s.extra = element ("layer", "x"); return s; }()), nullptr);
        add ("a bad number in a discarded envelope abandons",
             multiWithSample (sampleWith ("<envelope>" + element ("attack", "") + "</envelope>")), nullptr);
        add ("an lfo num that is not a number abandons", multiWithSample (sampleWith ("<lfo num=\"four\"/>")), nullptr);
        add ("a step that is not a number abandons", multiWithSample (sampleWith ("<lfo><custom>0.5,x</custom></lfo>")), nullptr);
        add ("an out-of-range integer abandons", multiWithSample (sampleWith (element ("layer", "2147483648"))), nullptr);
        add ("an overflowing float abandons", multiWithSample (sampleWith (element ("gain", "1e39"))), nullptr);
        add ("a negative part num abandons", multiText ({ partText ("-1", {}) }), nullptr);

        // Levels beyond what a musician could set read as the bound.
        for (const auto& [text, expected] : std::vector<std::pair<std::string, float>> {
                 { "3.4e38", 16.0f }, { "-100", -16.0f }, { "5.5", 5.5f }, { "-0.5", -0.5f } })
            add ("a gain beyond the bound reads as it", multiWithSample (sampleWith (element ("gain", text))),
                 withZone ([expected] (const Zone& zone) { EXPECT_EQ (zone.getGain(), expected); }));
        for (const auto& [destination, amount, expected] : std::vector<std::tuple<std::string, std::string, double>> {
                 { "Pitch", "1000", 96.0 }, { "FilterCutoff", "-50", -8.0 }, { "Amp", "-1e30", -100.0 },
                 { "Pan", "42.5", 42.5 }, { "None", "1000", 1000.0 } })
            add ("an amount beyond its destination's range reads as the bound",
                 multiWithSample (sampleWith ("<modmatrix><modslot>" + element ("dest", destination) + element ("amt", amount)
                                              + "</modslot></modmatrix>")),
                 withZone ([expected] (const Zone& zone) { EXPECT_EQ (zone.getModMatrix()->getSlot (0)->getAmount(), expected); }));

        // Reals that are not finite abandon the document like any number that does not parse.
        static const std::vector<std::string> nonFinite { "nan", "-NaN", "inf", "-INF", "+Infinity", " nan(7)" };
        static const std::vector<std::string> realFields = [] {
            std::vector<std::string> fields;
            for (const auto* name : { "detune", "pan", "gain", "keytrack", "pitchbendrange" })
                fields.push_back (element (name, "@"));
            for (const auto* name : { "attack", "decay", "sustain", "release" })
                fields.push_back ("<envelope type=\"eg2\">" + element (name, "@") + "</envelope>");
            for (const auto* name : { "frequency", "syncbeats", "delaysecs", "delaybeats", "fadeinsecs", "fadeinbeats" })
                fields.push_back ("<lfo num=\"1\">" + element (name, "@") + "</lfo>");
            fields.push_back ("<lfo><custom>0.5,@,1</custom></lfo>");
            fields.push_back ("<filter>" + element ("cutoff", "@") + "</filter>");
            fields.push_back ("<filter>" + element ("resonance", "@") + "</filter>");
            fields.push_back ("<modmatrix><modslot>" + element ("amt", "@") + "</modslot></modmatrix>");
            return fields;
        }();
        for (std::size_t f = 0; f < realFields.size(); ++f)
        {
            auto field = realFields[f];
            field.replace (field.find ('@'), 1, nonFinite[f % nonFinite.size()]);
            add ("a real that is not finite abandons", multiWithSample (sampleWith (field)), nullptr);
        }
        add ("the amplitude envelope's sustain nan abandons",
             multiWithSample ([] { SampleText s; s.amplitudeEnvelope = "<envelope type=\"amplitude\">" + element ("sustain", "nan") + "</envelope>"; return s; }()),
             nullptr);
        add ("nsamples above 32 bits abandons", multiWithSample (sampleWithWave ([] (WaveText& w) { w.nsamples = "4294967296"s; })), nullptr);
        add ("a root other than zentraphine", "<part num=\"0\"><samples/></part>", nullptr);
        return cases;
    }
}

TEST (Document, PlayingSettingsAreWrittenWhereTheyDifferFromTheirDefaultsAndRoundTripExactly)
{
    const auto tinyZone = []
    {
        return std::make_unique<Zone> ("Snare", std::make_unique<WaveFile> (std::uint16_t { 1 }, 22050u, std::uint16_t { 8 }, 3u,
                                                                         std::vector<std::uint8_t> { 0x80, 0xff, 0x00 }, 0, 2, false),
                                       38, 40, 0);
    };

    Part part (0, nullptr);
    part.addZone (tinyZone());   // every playing setting at its default: none written
    auto zone = tinyZone();
    zone->setSequenceLength (4);
    zone->setSequencePosition (3);
    zone->setRandomLow (0.25f);
    zone->setRandomHigh (0.7f);
    zone->setChokeGroup (2);
    zone->setOffBy (5);
    zone->setTrigger (Trigger::Release);
    zone->setFadeInLow (10);
    zone->setFadeInHigh (40);
    zone->setFadeOutLow (90);
    zone->setFadeOutHigh (120);
    zone->setCrossfadeCurve (CrossfadeCurve::Linear);
    zone->setInterpolation (Interpolation::Cubic);
    part.addZone (std::move (zone));

    const auto text = SamplerEngine::writeProgramDocument (part);
    const std::string playing = R"(      <outputbus>0</outputbus>
      <sequencelength>4</sequencelength>
      <sequenceposition>3</sequenceposition>
      <randomlow>0.25</randomlow>
      <randomhigh>0.7</randomhigh>
      <chokegroup>2</chokegroup>
      <offby>5</offby>
      <trigger>Release</trigger>
      <xfinlow>10</xfinlow>
      <xfinhigh>40</xfinhigh>
      <xfoutlow>90</xfoutlow>
      <xfouthigh>120</xfouthigh>
      <xfcurve>Linear</xfcurve>
      <interpolation>Cubic</interpolation>
      <envelope type="amplitude">)";
    const auto at = text.find (playing);
    ASSERT_NE (at, std::string::npos) << text;
    EXPECT_EQ (text.find ("<sequencelength>"), at + text.substr (at).find ("<sequencelength>")) << "only the second zone has them";

    const auto read = SamplerEngine::readProgramDocument (text.data(), text.size());
    ASSERT_NE (read, nullptr);
    ASSERT_EQ (read->getZones().size(), 2u);
    EXPECT_EQ (SamplerEngine::writeProgramDocument (*read), text);

    const auto& plain = *read->getZones()[0];
    EXPECT_EQ (plain.getSequenceLength(), 1);
    EXPECT_EQ (plain.getTrigger(), Trigger::Attack);
    EXPECT_EQ (plain.getInterpolation(), Interpolation::None);
    EXPECT_EQ (plain.crossfadeGain (1), 1.0);
    const auto& rich = *read->getZones()[1];
    EXPECT_EQ (rich.getSequenceLength(), 4);
    EXPECT_EQ (rich.getSequencePosition(), 3);
    EXPECT_EQ (rich.getRandomLow(), 0.25f);
    EXPECT_EQ (rich.getRandomHigh(), 0.7f);
    EXPECT_EQ (rich.getChokeGroup(), 2);
    EXPECT_EQ (rich.getOffBy(), 5);
    EXPECT_EQ (rich.getTrigger(), Trigger::Release);
    EXPECT_EQ (rich.getFadeInLow(), 10);
    EXPECT_EQ (rich.getFadeInHigh(), 40);
    EXPECT_EQ (rich.getFadeOutLow(), 90);
    EXPECT_EQ (rich.getFadeOutHigh(), 120);
    EXPECT_EQ (rich.getCrossfadeCurve(), CrossfadeCurve::Linear);
    EXPECT_EQ (rich.getInterpolation(), Interpolation::Cubic);

    // Names are read leniently, like the other named settings; lengths beyond the largest are held at it.
    const auto lenient = readMulti (multiWithSample (sampleWith (element ("trigger", "release now") + element ("interpolation", "LINEAR")
                                                                 + element ("xfcurve", "nonsense") + element ("sequencelength", "1000"))));
    ASSERT_NE (lenient, nullptr);
    const auto* lenientZone = onlyZoneOfPartZero (*lenient);
    ASSERT_NE (lenientZone, nullptr);
    EXPECT_EQ (lenientZone->getTrigger(), Trigger::Release);
    EXPECT_EQ (lenientZone->getInterpolation(), Interpolation::Linear);
    EXPECT_EQ (lenientZone->getCrossfadeCurve(), CrossfadeCurve::EqualPower);
    EXPECT_EQ (lenientZone->getSequenceLength(), Zone::maximumSequenceLength);
}

TEST (Document, EdgeCasesOfTheFormat)
{
    for (const auto& testCase : documentCases())
    {
        SCOPED_TRACE (testCase.description);
        const auto multi = readMulti (testCase.text);
        if (! testCase.check)
        {
            EXPECT_EQ (multi, nullptr);
            continue;
        }
        ASSERT_NE (multi, nullptr);
        EXPECT_EQ (multi->getOwner(), nullptr);
        testCase.check (*multi);
    }
}

TEST (Document, DocumentsThatAreNotMultisGiveNone)
{
    // Random bytes.
    std::mt19937 random (1234);
    for (int i = 0; i < 200; ++i)
    {
        std::string bytes (random() % 300, '\0');
        for (auto& c : bytes)
            c = static_cast<char> (random());
        if (i % 2 == 0)
            bytes.insert (0, "<zentraphine>");
        EXPECT_EQ (readMulti (bytes), nullptr);
        EXPECT_EQ (SamplerEngine::readProgramDocument (bytes.data(), bytes.size()), nullptr);
    }

    // Every prefix of a real document: none until the root's end tag is complete.
    Multi multi;
    multi.getPart (1)->addZone (makeRichZone (1, { 1, 8, 7, 1, 5, true }));
    const auto text = SamplerEngine::writeMultiDocument (multi);
    const auto rootEnd = text.rfind ("</zentraphine>") + std::string ("</zentraphine>").size();
    for (std::size_t length = 0; length < text.size(); ++length)
    {
        const auto read = SamplerEngine::readMultiDocument (text.data(), length);
        EXPECT_EQ (read != nullptr, length >= rootEnd) << length;
    }

    // A program document is not a multi, and a multi is not a program.
    Part part (4, nullptr);
    part.addZone (makeRichZone (2, { 2, 16, 10, 0, 9, false }));
    const auto program = SamplerEngine::writeProgramDocument (part);
    EXPECT_EQ (readMulti (program), nullptr);
    EXPECT_EQ (SamplerEngine::readProgramDocument (text.data(), text.size()), nullptr);
    const auto readPart = SamplerEngine::readProgramDocument (program.data(), program.size());
    ASSERT_NE (readPart, nullptr);
    EXPECT_EQ (readPart->getIndex(), 4u);
    ASSERT_EQ (readPart->getZones().size(), 1u);
    expectSameZone (*readPart->getZones().front(), *part.getZones().front());
}

TEST (Document, FreshMultiRoundTripsToSixteenEmptyParts)
{
    Multi multi;
    const auto text = SamplerEngine::writeMultiDocument (multi);
    EXPECT_NE (text.find ("<part num=\"15\">\n      <samples/>\n    </part>"), std::string::npos);
    const auto read = readMulti (text);
    ASSERT_NE (read, nullptr);
    for (std::size_t p = 0; p < partCount; ++p)
        EXPECT_TRUE (read->getPart (p)->getZones().empty());
}

TEST (Document, WavesThatPlayAsSilenceAreWrittenWithinTheirDataAndKeptOnReload)
{
    // A 12-bit header promises 1.5 bytes a sample, more than such a wave holds
    // (one byte a sample): the writer stays inside the data. 12-, 20- and
    // 24-bit waves come back with their zone, mapping and settings.
    for (const std::uint16_t bits : { 12, 20, 24 })
    {
        SCOPED_TRACE (bits);
        const auto bytesPerSample = static_cast<std::size_t> (bits / 8);
        std::vector<std::uint8_t> data (4 * 2 * bytesPerSample);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t> (i + 1);
        Part part (0, nullptr);
        auto zone = std::make_unique<Zone> ("odd", std::make_unique<WaveFile> (std::uint16_t { 2 }, 8000u, bits, 4u, data, 1, 2, true),
                                            60, 64, 3);
        zone->setGain (0.25f);
        part.addZone (std::move (zone));
        const auto text = SamplerEngine::writeProgramDocument (part);
        if (bits == 12)
        {
            EXPECT_NE (text.find ("<data>AQIDBAUGBwg=</data>"), std::string::npos);
        }
        const auto read = SamplerEngine::readProgramDocument (text.data(), text.size());
        ASSERT_NE (read, nullptr);
        ASSERT_EQ (read->getZones().size(), 1u);
        const auto& readZone = *read->getZones().front();
        EXPECT_EQ (readZone.getMaxNote(), 64);
        EXPECT_EQ (readZone.getLayer(), 3);
        EXPECT_EQ (readZone.getGain(), 0.25f);
        EXPECT_EQ (readZone.getWave()->getBitsPerSample(), bits);
        EXPECT_EQ (readZone.getWave()->getNumFrames(), 4u);
        EXPECT_EQ (readZone.getWave()->getData(), data);
        EXPECT_EQ (readZone.getWave()->getLoopEnd(), 2u);
        EXPECT_EQ (SamplerEngine::writeProgramDocument (*read), text);
    }
}

TEST (Document, ThirtyMegabyteWaveRoundTrips)
{
    // One text node of 40 million characters: more than libxml2 parses by default.
    constexpr std::uint32_t frames = 30 * 1000 * 1000 / 4;
    Multi multi;
    multi.getPart (9)->addZone (std::make_unique<Zone> ("big", makeWave ({ 2, 16, frames, 12345, frames - 2, true }, 7), 0, 127, 0));

    const auto text = SamplerEngine::writeMultiDocument (multi);
    ASSERT_GT (text.size(), 40u * 1000 * 1000);
    const auto read = readMulti (text);
    ASSERT_NE (read, nullptr);
    ASSERT_EQ (read->getPart (9)->getZones().size(), 1u);
    expectSameWave (*read->getPart (9)->getZones().front()->getWave(), *multi.getPart (9)->getZones().front()->getWave());
}
