#include "editor/ZoneSelection.h"
#include "engine/model/Multi.h"
#include "support/TestZones.h"

#include "gui/sections/UISectionOutput.h"
#include "gui/sections/UISectionSample.h"
#include "gui/wave/UISectionWaveView.h"
#include "gui/wave/WaveViewMath.h"

#include <cmath>
#include <functional>

using TestSupport::EditorFixture;
using TestSupport::MouseDriver;

namespace
{
    constexpr int blocks = 12;   // 3072 samples: well past the end of the 1000-frame wave, into its loop

    TestSupport::WaveSpec loopedWave() { return { .frames = 1000, .loopStart = 100, .loopEnd = 900, .looped = true }; }

    std::unique_ptr<SamplerEngine::Zone> loopedZone()
    {
        return TestSupport::makeZone (loopedWave(), SamplerEngine::PlayMode::Loop);
    }

    /** A note on the zone's key, then both main channels, block after block. */
    std::vector<float> playNote (PluginProcessor& processor, juce::AudioBuffer<float>& buffer)
    {
        std::vector<float> samples;
        for (int block = 0; block < blocks; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            processor.processBlock (buffer, midi);
            for (int channel = 0; channel < 2; ++channel)
                samples.insert (samples.end(), buffer.getReadPointer (channel), buffer.getReadPointer (channel) + buffer.getNumSamples());
        }
        return samples;
    }

    /** A processor without an editor whose zone was given its settings directly. */
    std::vector<float> engineRender (const std::function<void (SamplerEngine::Zone&)>& settings)
    {
        PluginProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        auto zone = loopedZone();
        settings (*zone);
        processor.getMulti().getPart (0)->addZone (std::move (zone));
        juce::AudioBuffer<float> buffer (16, 256);
        return playNote (processor, buffer);
    }

    struct EditCase
    {
        const char* what;
        std::function<void (class ZoneEditsReachTheEngine&)> editInSection;
        std::function<void (SamplerEngine::Zone&)> setDirectly;
    };
    const std::vector<EditCase>& editCases();

    class ZoneEditsReachTheEngine : public EditorFixture,
                                    public ::testing::WithParamInterface<std::size_t>
    {
    public:
        using EditorFixture::page;
        /** Drags the loop start marker of the whole wave to a column; the frame it lands on. */
        int dragLoopStartTo (int x)
        {
            auto& view = page().getWaveView();
            const SamplerGUI::WaveViewMath::Span whole { 0, 999 };
            const juce::Point<float> marker { float (SamplerGUI::WaveViewMath::xOfFrame (whole, view.getWidth(), 100)), 60.0f };
            const juce::Point<float> target { float (x), 60.0f };
            MouseDriver::move (view, marker);
            MouseDriver::down (view, marker);
            MouseDriver::drag (view, marker, target);
            MouseDriver::up (view, marker, target);
            return SamplerGUI::WaveViewMath::frameAtX (whole, view.getWidth(), x);
        }
    };

    constexpr int loopDragColumn = 350;

    const std::vector<EditCase>& editCases()
    {
        static const std::vector<EditCase> cases = {
            { "gain", [] (auto& t) { t.page().getOutputSection().getGainSlider().setValue (-6.0, juce::sendNotificationSync); },
              [] (auto& zone) { zone.setGain (float (std::pow (10.0, -0.3))); } },
            { "pan", [] (auto& t) { t.page().getOutputSection().getPanSlider().setValue (-50.0, juce::sendNotificationSync); },
              [] (auto& zone) { zone.setPan (-0.5f); } },
            { "detune", [] (auto& t) { t.page().getSampleSection().getDetuneSlider().setValue (30.0, juce::sendNotificationSync); },
              [] (auto& zone) { zone.setDetune (30.0f); } },
            { "loop", [] (auto& t) { t.dragLoopStartTo (loopDragColumn); },
              [] (auto& zone) { zone.getWave()->setLoopStart (SamplerGUI::WaveViewMath::frameAtX ({ 0, 999 }, 828, loopDragColumn)); } },
        };
        return cases;
    }
}

TEST_P (ZoneEditsReachTheEngine, TheNextNoteSoundsAsTheEngineGivenTheSettingDirectly)
{
    const auto& edit = editCases()[GetParam()];
    TestSupport::addAndSelect (editor(), loopedZone());
    edit.editInSection (*this);

    const auto heard = playNote (processor, buffer);
    const auto expected = engineRender (edit.setDirectly);
    EXPECT_NE (expected, engineRender ([] (auto&) {})) << "the edit changes the sound";
    EXPECT_EQ (heard, expected);
}

INSTANTIATE_TEST_SUITE_P (Edits, ZoneEditsReachTheEngine, ::testing::Range<std::size_t> (0, 4),
                          [] (const auto& info) { return std::string (editCases()[info.param].what); });
