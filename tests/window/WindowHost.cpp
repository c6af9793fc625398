// A minimal host window for the built VST3 bundle: scans it as a host does,
// makes one instance, restores an optional state file, and shows the
// plug-in's editor alone in an undecorated window at the screen's top-left
// corner, so a test driving the X server can click at editor coordinates.
//
//   editor_window_host [--bundle PATH] [--state FILE.xml] [--note CHANNEL:NOTE]
//
// --note holds a host note (rendered by a timer-driven block loop), so the
// editor shows sounding keys and zones.
#include "host/HostState.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    juce::String optionValue (const juce::StringArray& args, const juce::String& name)
    {
        const int index = args.indexOf (name);
        return index >= 0 && index + 1 < args.size() ? args[index + 1] : juce::String();
    }

    /** Renders blocks on the message thread's timer: enough for the editor to see voices. */
    class BlockPump : private juce::Timer
    {
    public:
        explicit BlockPump (juce::AudioPluginInstance& pluginToPlay) : plugin (pluginToPlay) { startTimer (10); }
        ~BlockPump() override { stopTimer(); }
        void holdNote (int channel, int note) { pending.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), 0); }

    private:
        void timerCallback() override
        {
            plugin.processBlock (buffer, pending);
            pending.clear();
        }

        juce::AudioPluginInstance& plugin;
        juce::AudioBuffer<float> buffer { 16, blockSize };
        juce::MidiBuffer pending;
    };
}

class WindowHostApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "editor_window_host"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override
    {
        const auto args = juce::StringArray::fromTokens (commandLine, true);
        auto bundle = optionValue (args, "--bundle");
        if (bundle.isEmpty())
            bundle = ZEN_VST3_BUNDLE_PATH;

        juce::OwnedArray<juce::PluginDescription> descriptions;
        format.findAllTypesForFile (descriptions, bundle);
        juce::String error;
        if (! descriptions.isEmpty())
            plugin = format.createInstanceFromDescription (*descriptions.getFirst(), sampleRate, blockSize, error);
        if (plugin == nullptr)
            return fail ("cannot load " + bundle + ": " + error);

        plugin->prepareToPlay (sampleRate, blockSize);
        if (const auto state = optionValue (args, "--state"); state.isNotEmpty())
        {
            juce::MemoryBlock bytes;
            if (! juce::File (state).loadFileAsData (bytes))
                return fail ("cannot read " + state);
            // A host hands a plug-in its state inside its own chunk.
            const auto chunk = HostTest::HostState::wrapProcessorState (bytes);
            plugin->setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
        }

        editor.reset (plugin->createEditorIfNeeded());
        if (editor == nullptr)
            return fail ("the plug-in made no editor");
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->toFront (true);

        pump = std::make_unique<BlockPump> (*plugin);
        if (const auto note = optionValue (args, "--note"); note.isNotEmpty())
            pump->holdNote (note.upToFirstOccurrenceOf (":", false, false).getIntValue(),
                            note.fromFirstOccurrenceOf (":", false, false).getIntValue());
        std::puts ("editor shown");
        std::fflush (stdout);
    }

    void shutdown() override
    {
        pump.reset();
        if (editor != nullptr)
            plugin->editorBeingDeleted (editor.get());
        editor.reset();
        plugin.reset();
    }

    void systemRequestedQuit() override { quit(); }
    void anotherInstanceStarted (const juce::String&) override {}

private:
    void fail (const juce::String& message)
    {
        std::fprintf (stderr, "%s\n", message.toRawUTF8());
        setApplicationReturnValue (1);
        quit();
    }

    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<BlockPump> pump;
};

START_JUCE_APPLICATION (WindowHostApplication)
