// zentraphine: the instrument outside a host. Renders MIDI files through the
// plug-in's own processor, builds programs and multis, imports instruments, lists documents.
#include "tools/zentraphine/Commands.h"
#include "tools/zentraphine/ImportCommand.h"
#include "tools/zentraphine/ToolError.h"

#include <iostream>
#include <new>

namespace
{
    using ZentraphineTool::Commands;
    using ZentraphineTool::ToolError;

    constexpr const char* helpText =
        "zentraphine: the Zentraphine instrument on the command line.\n"
        "Renders MIDI files through the plug-in's own processor, builds programs from WAV files and\n"
        "multis from programs, imports SFZ instruments and SoundFont 2 presets, and lists what program and multi documents hold.\n"
        "\n"
        "  render   plays a Standard MIDI File through a multi, or a program on one channel, and\n"
        "           writes a WAV file (the stereo mix, one file per output bus, or all 16 channels)\n"
        "  program  makes a program document from WAV files, as dropping them on the editor's keyboard\n"
        "  import   makes a program document from an SFZ instrument or a SoundFont 2 preset\n"
        "  multi    makes a multi document from programs, each on its MIDI channel\n"
        "  info     lists the parts and zones of a program or multi document\n"
        "\n"
        "zentraphine COMMAND --help (or zentraphine help COMMAND) tells more about a command;\n"
        "\"--\" ends a command's options (for files whose names start with \"-\").\n"
        "\n"
        "Exit codes: 0 done; 1 a file cannot be used (an input missing, unreadable, damaged or\n"
        "empty, an output that cannot be written or is a device) or nothing came of it (no WAV file\n"
        "read, a song without events); 2 the command itself is wrong (an unknown command or option,\n"
        "a missing or bad value, options that do not go together, an output that is one of the\n"
        "inputs or lacks its extension, keys that run out past 127).\n";

    struct CommandInfo
    {
        const char* name;
        const char* usage;
        const char* help;
        void (*run) (const juce::ArgumentList&);
    };

    const CommandInfo commands[] = {
        { "render", Commands::renderUsage, Commands::renderHelp, &Commands::render },
        { "program", Commands::programUsage, Commands::programHelp, &Commands::program },
        { "import", ZentraphineTool::ImportCommand::usage, ZentraphineTool::ImportCommand::help, &ZentraphineTool::ImportCommand::run },
        { "multi", Commands::multiUsage, Commands::multiHelp, &Commands::multi },
        { "info", Commands::infoUsage, Commands::infoHelp, &Commands::info },
    };

    const CommandInfo* findCommand (const juce::String& name)
    {
        for (const auto& command : commands)
            if (name == command.name)
                return &command;
        return nullptr;
    }

    void printCommandList()
    {
        std::cout << "\nUsage:\n";
        for (const auto& command : commands)
            std::cout << "  zentraphine " << command.usage << "\n";
    }

    int printCommandHelp (const CommandInfo& command)
    {
        std::cout << "usage: zentraphine " << command.usage << "\n\n" << command.help << std::endl;
        return 0;
    }

    /** One message for an unknown command, whether it was to run or to explain. */
    int refuseUnknownCommand (const juce::String& name)
    {
        std::cerr << "zentraphine: unknown command \"" << name << "\": the commands are";
        for (const auto& command : commands)
            std::cerr << " " << command.name << (&command == &commands[std::size (commands) - 1] ? "" : ",");
        std::cerr << " (see zentraphine help)" << std::endl;
        return ToolError::usageFailure;
    }

    bool isHelpWord (const juce::String& word) { return word == "--help" || word == "-h" || word == "help"; }

    int run (const juce::ArgumentList& arguments, void (*command) (const juce::ArgumentList&))
    {
        try
        {
            command (arguments);
            return 0;
        }
        catch (const ToolError& error)
        {
            std::cerr << "zentraphine: " << error.what() << std::endl;
            return error.getExitCode();
        }
        catch (const std::bad_alloc&)
        {
            std::cerr << "zentraphine: out of memory" << std::endl;
        }
        catch (const std::exception& error)
        {
            std::cerr << "zentraphine: " << error.what() << std::endl;
        }
        return ToolError::inputFailure;
    }
}

int main (int argc, char* argv[])
{
    const juce::ArgumentList arguments (argc, argv);
    if (arguments.size() == 0)
    {
        std::cout << helpText;
        printCommandList();
        return ToolError::usageFailure;
    }

    const auto first = arguments[0].text;
    // Build-time helper for the demo; kept out of the help.
    if (first == "make-demo")
        return run (arguments, &Commands::makeDemo);
    if (first == "--version")
    {
        std::cout << "zentraphine " << JucePlugin_VersionString << std::endl;
        return 0;
    }
    if (isHelpWord (first))
    {
        if (arguments.size() < 2)
        {
            std::cout << helpText;
            printCommandList();
            return 0;
        }
        if (const auto* command = findCommand (arguments[1].text))
            return printCommandHelp (*command);
        return refuseUnknownCommand (arguments[1].text);
    }

    const auto* command = findCommand (first);
    if (command == nullptr)
        return refuseUnknownCommand (first);
    // "--help" among the options asks for the command's help; after "--" it is a file name.
    for (int i = 1; i < arguments.size() && arguments[i].text != "--"; ++i)
        if (arguments[i].text == "--help" || arguments[i].text == "-h")
            return printCommandHelp (*command);
    return run (arguments, command->run);
}
