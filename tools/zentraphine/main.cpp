// zentraphine: the instrument outside a host. Renders MIDI files through the
// plug-in's own processor, builds programs from WAV files, lists documents.
#include "tools/zentraphine/Commands.h"
#include "tools/zentraphine/ToolError.h"

#include <iostream>
#include <new>

namespace
{
    using ZentraphineTool::Commands;

    constexpr const char* helpText =
        "zentraphine: the Zentraphine instrument on the command line.\n"
        "Renders MIDI files through the plug-in's own processor, builds programs from WAV files\n"
        "and lists what program and multi documents hold.\n"
        "\n"
        "  render   plays a Standard MIDI File (format 0 or 1) through a multi, or through a\n"
        "           program on one channel, and writes a WAV file of the stereo mix of all\n"
        "           output buses (24-bit; --bits 16, --float for 32-bit float), or with --buses\n"
        "           one stereo file per bus (NAME-out1.wav ...), or with --buses=multichannel one\n"
        "           16-channel file. After the song a release tail runs until every voice has\n"
        "           ended (at most --tail-max seconds).\n"
        "  program  makes a program document from WAV files as dropping them on the editor's\n"
        "           keyboard does: one zone per file on consecutive keys from --start-key.\n"
        "           --map-names takes the root key from a note name or number in the file name\n"
        "           (Piano_C#3.wav, kick-36.wav; note 60 is C3) and splits the keyboard between\n"
        "           neighbouring roots.\n"
        "  info     lists the parts and zones of a program or multi document.\n";

    void run (const juce::ArgumentList& arguments, void (*command) (const juce::ArgumentList&))
    {
        try
        {
            command (arguments);
        }
        catch (const ZentraphineTool::ToolError& error)
        {
            juce::ConsoleApplication::fail ("zentraphine: " + juce::String (error.what()), error.getExitCode());
        }
        catch (const std::bad_alloc&)
        {
            juce::ConsoleApplication::fail ("zentraphine: out of memory", ZentraphineTool::ToolError::inputFailure);
        }
        catch (const std::exception& error)
        {
            juce::ConsoleApplication::fail ("zentraphine: " + juce::String (error.what()), ZentraphineTool::ToolError::inputFailure);
        }
    }

    juce::ConsoleApplication::Command command (const char* name, const char* usage, const char* description,
                                               void (*function) (const juce::ArgumentList&))
    {
        return { name, usage, description, {}, [function] (const juce::ArgumentList& arguments) { run (arguments, function); } };
    }
}

int main (int argc, char* argv[])
{
    const juce::ArgumentList arguments (argc, argv);

    // Built-time helper for the demo; kept out of the help.
    if (arguments.size() > 0 && arguments[0] == "make-demo")
        return juce::ConsoleApplication::invokeCatchingFailures ([&] { run (arguments, &Commands::makeDemo); return 0; });

    juce::ConsoleApplication application;
    application.addHelpCommand ("help|--help|-h", helpText, false);
    application.addVersionCommand ("--version", "zentraphine " + juce::String (JucePlugin_VersionString));
    application.addCommand (command ("render", Commands::renderUsage, "renders a MIDI file to WAV", &Commands::render));
    application.addCommand (command ("program", Commands::programUsage, "builds a program from WAV files", &Commands::program));
    application.addCommand (command ("info", Commands::infoUsage, "lists a program or multi", &Commands::info));

    if (arguments.size() == 0)
    {
        std::cout << helpText << std::endl;
        application.printCommandList (arguments);
        return ZentraphineTool::ToolError::usageFailure;
    }

    if (application.findCommand (arguments, true) == nullptr)
    {
        std::cerr << "zentraphine: unknown command \"" << arguments[0].text << "\" (see zentraphine help)" << std::endl;
        return ZentraphineTool::ToolError::usageFailure;
    }
    return application.findAndRunCommand (arguments, true);
}
