// A minimal host window for the built VST3 bundle: scans it as a host does,
// makes one instance, restores an optional state file, and shows the
// plug-in's editor alone in an undecorated window at the screen's top-left
// corner, so a test driving the X server can click at editor coordinates.
//
//   editor_window_host [--bundle PATH] [--state FILE.xml] [--component-state FILE.xml]
//                      [--note CHANNEL:NOTE]
//
// --note holds a host note (rendered by a timer-driven block loop), so the
// editor shows sounding keys and zones. --component-state hands the file's
// bytes to the plug-in's component as a project's saved state, without the
// JUCE host's chunk around them (which would copy a large state twice more).
//
// Lines read from standard input are commands: "save" saves the plug-in's
// state on a thread of its own, as a DAW saving a project in the background
// does, and prints "save started T" and "save finished T BYTES ok|failed"
// (T in seconds of the monotonic clock, the one Python's time.monotonic
// reads), so a test can tell what the editor did while the save ran.
#include "host/HostState.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <public.sdk/source/common/memorystream.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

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

    double monotonicSeconds()
    {
        return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& plugin)
    {
        struct Visitor : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* component = nullptr;
        } visitor;
        plugin.getExtensions (visitor);
        return visitor.component;
    }

    /** The plug-in's state saved on a worker thread through its component, as
        a host saving in the background calls it. (JUCE's own host wrapper
        runs getStateInformation under the message manager's lock, which
        would stop every editor for the whole save.) */
    class BackgroundSave
    {
    public:
        explicit BackgroundSave (juce::AudioPluginInstance& pluginToSave) : plugin (pluginToSave) {}
        ~BackgroundSave() { join(); }

        void start()
        {
            join();
            worker = std::thread ([this] { run(); });
        }

    private:
        void join()
        {
            if (worker.joinable())
                worker.join();
        }

        void run()
        {
            Steinberg::MemoryStream stream;
            std::printf ("save started %.6f\n", monotonicSeconds());
            std::fflush (stdout);
            auto* component = componentOf (plugin);
            const bool saved = component != nullptr && component->getState (&stream) == Steinberg::kResultOk;
            std::printf ("save finished %.6f %lld %s\n", monotonicSeconds(), static_cast<long long> (stream.getSize()), saved ? "ok" : "failed");
            std::fflush (stdout);
        }

        juce::AudioPluginInstance& plugin;
        std::thread worker;
    };

    /** Reads the commands of standard input on the message thread's timer, never blocking it. */
    class CommandReader : private juce::Timer
    {
    public:
        explicit CommandReader (std::function<void (const juce::String&)> handler) : onCommand (std::move (handler)) { startTimer (5); }
        ~CommandReader() override { stopTimer(); }

    private:
        void timerCallback() override
        {
            pollfd input { STDIN_FILENO, POLLIN, 0 };
            while (! finished && ::poll (&input, 1, 0) > 0)
            {
                char bytes[256];
                const auto count = ::read (STDIN_FILENO, bytes, sizeof (bytes));
                if (count <= 0)
                {
                    finished = true;   // closed: no more commands
                    break;
                }
                pending += juce::String (juce::CharPointer_UTF8 (bytes), static_cast<size_t> (count));
                while (pending.containsChar ('\n'))
                {
                    const auto line = pending.upToFirstOccurrenceOf ("\n", false, false).trim();
                    pending = pending.fromFirstOccurrenceOf ("\n", false, false);
                    if (line.isNotEmpty())
                        onCommand (line);
                }
            }
        }

        std::function<void (const juce::String&)> onCommand;
        juce::String pending;
        bool finished = false;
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
        if (const auto state = optionValue (args, "--component-state"); state.isNotEmpty())
        {
            juce::MemoryBlock bytes;
            if (! juce::File (state).loadFileAsData (bytes))
                return fail ("cannot read " + state);
            Steinberg::MemoryStream stream (bytes.getData(), static_cast<Steinberg::TSize> (bytes.getSize()));
            auto* component = componentOf (*plugin);
            if (component == nullptr || component->setState (&stream) != Steinberg::kResultOk)
                return fail ("the component refused " + state);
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
        save = std::make_unique<BackgroundSave> (*plugin);
        commands = std::make_unique<CommandReader> ([this] (const juce::String& command) {
            if (command == "save")
                save->start();
            else
                std::fprintf (stderr, "unknown command: %s\n", command.toRawUTF8());
        });
        std::puts ("editor shown");
        std::fflush (stdout);
    }

    void shutdown() override
    {
        commands.reset();
        save.reset();   // waits for a save still running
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
    std::unique_ptr<BackgroundSave> save;
    std::unique_ptr<CommandReader> commands;
};

START_JUCE_APPLICATION (WindowHostApplication)
