// Every example of the tool in README.md and docs/user-guide.md (the ```sh
// blocks that call zentraphine) runs exactly as printed, block by block in a
// scratch folder that holds the WAV and MIDI files it names, with the built
// tool on the PATH. A pasted block must do what it says: no errors, no
// skipped files, and no output written twice.
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sys/wait.h>

using namespace ToolTests;

namespace
{
    struct Example
    {
        std::string where;   // "README.md:123"
        std::string script;
        std::vector<std::vector<std::string>> commands;   // the words of each zentraphine line
    };

    std::vector<std::string> wordsOf (const juce::String& line)
    {
        std::vector<std::string> words;
        // Words as the shell splits them: quotes hold spaces and are taken off.
        for (const auto& word : juce::StringArray::fromTokens (line, " \t", "\"'"))
        {
            if (word.startsWith ("#"))
                break;
            if (word.isNotEmpty())
                words.push_back (word.unquoted().toStdString());
        }
        return words;
    }

    std::vector<Example> examplesIn (const std::string& relativePath)
    {
        const juce::File file (juce::String (ZEN_SOURCE_DIR) + "/" + relativePath);
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
        juce::StringArray lines;
        file.readLines (lines);

        std::vector<Example> examples;
        std::optional<Example> open;
        for (int i = 0; i < lines.size(); ++i)
        {
            const auto line = lines[i];
            if (! open && line.trim() == "```sh")
            {
                open = Example { relativePath + ":" + std::to_string (i + 1), {}, {} };
                continue;
            }
            if (open && line.trim() == "```")
            {
                if (! open->commands.empty())
                    examples.push_back (std::move (*open));
                open.reset();
                continue;
            }
            if (open)
            {
                open->script += line.toStdString() + "\n";
                if (const auto words = wordsOf (line); ! words.empty() && words.front() == "zentraphine")
                    open->commands.push_back (words);
            }
        }
        return examples;
    }

    bool takesNoValue (const std::string& option)
    {
        static const std::set<std::string> flags { "--map-names", "--no-smpl-root", "--float", "--buses", "--list", "--help", "-h" };
        return flags.count (option) > 0 || option.find ('=') != std::string::npos;
    }

    /** The inputs the commands name that no earlier command makes: WAV files given to
        `program`, SFZ instruments given to `import` and MIDI files given to `render`. */
    void makeInputs (const Example& example, const ScratchFolder& folder)
    {
        for (const auto& words : example.commands)
        {
            if (words.size() < 2)
                continue;
            const auto& command = words[1];
            bool optionsEnded = false;
            for (std::size_t i = 2; i < words.size(); ++i)
            {
                const auto& word = words[i];
                if (! optionsEnded && word == "--")
                    optionsEnded = true;
                else if (! optionsEnded && word.rfind ("-", 0) == 0)
                {
                    if (word == "--midi" && i + 1 < words.size() && ! folder.file (words[i + 1]).exists())
                        writeMidiFile (folder.file (words[i + 1]), { { 1, 48, 0.0, 1.0 }, { 1, 60, 0.5, 2.0 }, { 2, 40, 0.0, 1.5 },
                                                                     { 10, 36, 0.0, 0.5 }, { 10, 38, 1.0, 1.5 } }, 2.0);
                    if (! takesNoValue (word))
                        ++i;
                }
                else if (command == "program" && juce::String (word).endsWithIgnoreCase (".wav") && ! folder.file (word).exists())
                    writeSineWav (folder.file (word), 1, 4800);
                else if (command == "import" && juce::String (word).endsWithIgnoreCase (".sfz") && ! folder.file (word).exists())
                {
                    // An instrument of one region beside its sample.
                    const auto sfz = folder.file (word);
                    sfz.getParentDirectory().createDirectory();
                    writeSineWav (sfz.getSiblingFile ("tone.wav"), 1, 4800);
                    sfz.replaceWithText ("<region> sample=tone.wav lokey=0 hikey=127 pitch_keycenter=60\n");
                }
            }
        }
    }

    /** The outputs the commands write (their --out values). */
    std::vector<std::string> outputsOf (const Example& example)
    {
        std::vector<std::string> outputs;
        for (const auto& words : example.commands)
            for (std::size_t i = 0; i + 1 < words.size(); ++i)
                if (words[i] == "--out")
                    outputs.push_back (words[i + 1]);
        return outputs;
    }

    RunResult runScript (const ScratchFolder& folder, const std::string& script)
    {
        folder.file ("example.sh").replaceWithText (juce::String (script), false, false, "\n");
        const auto toolFolder = juce::File (ZEN_TOOL_BINARY).getParentDirectory().getFullPathName().toStdString();
        const std::string command = "cd '" + folder.path ("") + "' && PATH='" + toolFolder + "':\"$PATH\" bash -e example.sh"
                                    + " > example.out 2> example.err < /dev/null";
        const int status = std::system (command.c_str());
        RunResult result;
        result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        result.out = folder.file ("example.out").loadFileAsString().toStdString();
        result.err = folder.file ("example.err").loadFileAsString().toStdString();
        return result;
    }
}

TEST (DocExamples, EveryToolExampleRunsAsPrinted)
{
    std::vector<Example> examples;
    for (const auto* document : { "README.md", "docs/user-guide.md" })
    {
        const auto found = examplesIn (document);
        EXPECT_FALSE (found.empty()) << "no tool examples in " << document;
        examples.insert (examples.end(), found.begin(), found.end());
    }

    for (const auto& example : examples)
    {
        SCOPED_TRACE (example.where);
        ScratchFolder folder;
        makeInputs (example, folder);
        const auto result = runScript (folder, example.script);
        EXPECT_EQ (result.exitCode, 0) << result.err;
        // Not a word on stderr: no skipped file, no warning, no error.
        EXPECT_EQ (result.err.find ("zentraphine:"), std::string::npos) << result.err;

        const auto outputs = outputsOf (example);
        std::set<std::string> distinct;
        for (const auto& output : outputs)
        {
            EXPECT_TRUE (distinct.insert (output).second) << output << " is written twice: a pasted block keeps only the last";
            if (output.find (".xml") != std::string::npos)
            {
                EXPECT_TRUE (folder.file (output).existsAsFile()) << output;
            }
        }
    }
}
