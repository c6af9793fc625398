// Offline render speed of the command-line renderer: many held, looping
// stereo voices through the low-pass filter, 30 s at 48 kHz, written to a
// 24-bit WAV file as `zentraphine render` does. The figure that matters is
// the counter x_realtime: seconds of audio per second of rendering, on one core.
#include "tools/zentraphine/DemoMaker.h"
#include "tools/zentraphine/MidiSong.h"
#include "tools/zentraphine/OfflineRenderer.h"
#include "tools/zentraphine/WavRenderSink.h"

#include "engine/shaping/FilterSettings.h"
#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/zone/Zone.h"

#include <benchmark/benchmark.h>

namespace
{
    using namespace ZentraphineTool;

    constexpr int zonesPerNote = 8;
    constexpr double heldSeconds = 30.0;
    constexpr double sampleRate = 48000.0;
    constexpr int ticksPerQuarter = 480;
    constexpr int firstNote = 0;

    /** zonesPerNote copies of the demo's looped stereo pad over the whole keyboard, LowPass on. */
    std::unique_ptr<SamplerEngine::Multi> makeLoopingMulti()
    {
        using namespace SamplerEngine;
        const auto sample = DemoMaker::makePadTone();
        auto part = std::make_unique<Part> (0, nullptr);
        for (int copy = 0; copy < zonesPerNote; ++copy)
        {
            auto zone = std::make_unique<Zone> ("Loop" + std::to_string (copy), sample.toWave(), 60, 60, 0);
            zone->setMinNote (0);
            zone->setMaxNote (127);
            zone->setPlayMode (PlayMode::Loop);
            zone->setGain (0.01f);
            zone->getFilter()->setType (FilterType::LowPass);
            zone->getFilter()->setCutoff (0.3);
            zone->getFilter()->setResonance (0.2);
            part->addZone (std::move (zone));
        }
        auto multi = std::make_unique<Multi>();
        multi->setPart (0, std::move (part));
        return multi;
    }

    /** notes notes struck at once and held for heldSeconds (at 120 BPM). */
    MidiSong makeHeldChord (int notes)
    {
        juce::MidiMessageSequence track;
        const int endTick = static_cast<int> (heldSeconds * 2.0 * ticksPerQuarter);
        for (int note = firstNote; note < firstNote + notes; ++note)
        {
            track.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)), 0);
            track.addEvent (juce::MidiMessage::noteOff (1, note), endTick);
        }
        track.sort();
        juce::MidiFile file;
        file.setTicksPerQuarterNote (ticksPerQuarter);
        file.addTrack (track);
        return MidiSong::fromMidiFile (file);
    }

    void renderHeldVoices (benchmark::State& state)
    {
        const int voices = static_cast<int> (state.range (0));
        const auto song = makeHeldChord (voices / zonesPerNote);
        const juce::TemporaryFile output (".wav");

        double audioSeconds = 0.0, wallSeconds = 0.0;
        std::size_t peakVoices = 0;
        for (auto _ : state)
        {
            WavRenderSink sink (output.getFile(), WavRenderSink::Layout::StereoMix, { sampleRate, 24 }, OfflineRenderer::numBuses);
            OfflineRenderer renderer (makeLoopingMulti(), song, { sampleRate, 512, 30.0 });
            const auto result = renderer.render (sink);
            sink.commit();
            audioSeconds += result.getSeconds (sampleRate);
            wallSeconds += result.wallSeconds;
            peakVoices = result.peakVoices;
        }

        state.counters["x_realtime"] = audioSeconds / wallSeconds;
        state.counters["voices"] = static_cast<double> (peakVoices);
    }
}

BENCHMARK (renderHeldVoices)->Arg (256)->Arg (1024)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
