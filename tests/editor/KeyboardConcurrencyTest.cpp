#include "editor/ZoneMapFixture.h"

#include "engine/model/Part.h"
#include "gui/zones/UIPageZones.h"
#include "support/TempDirectory.h"
#include "support/TestZones.h"
#include "support/WavWriter.h"

#include <atomic>
#include <thread>

using namespace SamplerGUI;
using TestSupport::MouseDriver;
using TestSupport::ZoneMapFixture;
using juce::ModifierKeys;

namespace
{
    constexpr int hostChannels[] = { 1, 5 };   // part 0, which the user edits, and part 4, where zones move to

    /** Host MIDI rendered block after block on a thread of its own, as a host's audio thread does. */
    class HostThread
    {
    public:
        HostThread (PluginProcessor& processor, int blockSize) : processor (processor), buffer (16, blockSize)
        {
            thread = std::thread ([this] { run(); });
        }

        ~HostThread() { stop(); }

        void stop()
        {
            running = false;
            if (thread.joinable())
                thread.join();
        }

        std::uint64_t blocks() const { return rendered.load(); }

    private:
        void run()
        {
            for (int step = 0; running; ++step)
            {
                juce::MidiBuffer midi;
                for (const int channel : hostChannels)
                {
                    midi.addEvent (juce::MidiMessage::noteOn (channel, 50 + step % 24, (juce::uint8) 100), 0);
                    midi.addEvent (juce::MidiMessage::noteOff (channel, 50 + (step + 17) % 24), 0);
                }
                processor.processBlock (buffer, midi);
                rendered.fetch_add (1);
                std::this_thread::yield();
            }
        }

        PluginProcessor& processor;
        juce::AudioBuffer<float> buffer;
        std::atomic<bool> running { true };
        std::atomic<std::uint64_t> rendered { 0 };
        std::thread thread;
    };

    const juce::Point<float> key60 { 50, 245 };
    const juce::Point<float> key62 { 50, 220 };
    const juce::Point<float> mapBottom { 100, 590 };
    const juce::Point<float> mapTop { 190, 5 };
}

class KeyboardConcurrency : public ZoneMapFixture
{
protected:
    void keepZonesOnPartZero()
    {
        std::vector<std::unique_ptr<SamplerEngine::Zone>> zones;
        TestSupport::WaveSpec spec;
        spec.looped = true;
        for (int key = 50; key < 74; key += 6)
        {
            zones.push_back (TestSupport::makeZone (spec, SamplerEngine::PlayMode::Loop, key));
            zones.back()->setMaxNote (key + 4);
        }
        editor().addZones (0, std::move (zones));
    }

    void playAndSlide()
    {
        MouseDriver::down (keyboard(), key60);
        MouseDriver::drag (keyboard(), key60, key62);
        MouseDriver::up (keyboard(), key60, key62);
    }

    void lassoEverything (ModifierKeys extra = {})
    {
        dragThrough ({ mapBottom, { 150, 300 }, mapTop }, ModifierKeys (ModifierKeys::leftButtonModifier | extra.getRawFlags()));
    }

    void dragSelection (int rows)
    {
        const auto access = editor().access();
        if (keyboard().getSelection().empty())
            return;
        const auto from = keyboard().zoneRect (**keyboard().getSelection().begin()).getCentre().toFloat();
        dragThrough ({ from, from.translated (0.0f, -14.0f * static_cast<float> (rows)) });
    }

    void chooseFromMenu (std::vector<juce::String> path)
    {
        answerMenuWith (std::move (path));
        const auto access = editor().access();
        if (keyboard().getSelection().empty())
            return;
        const auto at = keyboard().zoneRect (**keyboard().getSelection().begin()).getCentre().toFloat();
        pressAndRelease (at, ModifierKeys::rightButtonModifier);
    }

    void releaseEverything()
    {
        for (int round = 0; round < 4; ++round)
        {
            juce::MidiBuffer midi;
            for (int channel = 1; channel <= 16; ++channel)
                for (int note = 0; note < 128; ++note)
                    midi.addEvent (juce::MidiMessage::noteOff (channel, note), 0);
            processor.processBlock (buffer, midi);
        }
    }
};

TEST_F (KeyboardConcurrency, HostNotesRenderWhileTheUserPlaysDragsMovesDeletesAndLassos)
{
    TestSupport::TempDirectory directory;
    const juce::StringArray files { directory.file ("one.wav").c_str(), directory.file ("two.wav").c_str() };
    for (const auto& file : files)
        TestSupport::writeWav16 (file.toStdString(), 1, 48000, std::vector<std::int16_t> (4000, 1000));

    HostThread host (processor, blockSize);

    for (int round = 0; round < 120; ++round)
    {
        if (part (0).getZones().size() < 4)
            keepZonesOnPartZero();
        playAndSlide();
        lassoEverything();
        dragSelection (round % 2 == 0 ? 2 : -2);
        lassoEverything (ModifierKeys::ctrlModifier);
        page().getSoloButton().setToggleState (round % 4 == 1, juce::sendNotificationSync);

        if (round % 3 == 0)
        {
            chooseFromMenu ({ "Move to Part", "5" });
            editor().selectPart (0);
        }
        else if (round % 3 == 1)
        {
            chooseFromMenu ({ "Move to Layer", "A" });
        }
        else
        {
            keyboard().keyPressed (juce::KeyPress (juce::KeyPress::deleteKey), &editor());
        }
        if (round % 4 == 0)
        {
            keyboard().fileDragEnter (files, 100, 300);
            keyboard().filesDropped (files, 100, 300);   // read on the drop reader's thread meanwhile
        }
        editor().catchUpWithEngine();
    }

    keyboard().finishDrops();
    host.stop();
    EXPECT_GT (host.blocks(), 0u);
    EXPECT_FALSE (part (4).getZones().empty());   // the moves happened
    releaseEverything();
    for (std::size_t index = 0; index < 16; ++index)
        EXPECT_EQ (openGates (index), 0u) << "part " << index;
    EXPECT_EQ (keyboard().getHeldNote(), -1);
    for (const int channel : hostChannels)
        for (int note = 0; note < 128; ++note)
            EXPECT_EQ (keyboard().getNoteVelocity (channel - 1, note), -1) << channel << " " << note;
}
