#pragma once

#include <juce_core/juce_core.h>

namespace SamplerGUI
{

class EditorContext;

/** The editor's file commands without their choosers: import a program into
    the current part or a multi from a file, export them to one. Failures end
    silently and leave the instrument as it was; the results are for tests. */
class FileCommands
{
public:
    /** Reads a program document into the current part; an SFZ instrument (.sfz) is imported into it instead. */
    static bool importProgram (EditorContext& context, const juce::File& file);
    /** Reads a multi document and installs it. */
    static bool importMulti (EditorContext& context, const juce::File& file);
    /** Writes the current part as a program document. */
    static bool exportProgram (EditorContext& context, const juce::File& target);
    /** Writes the multi document. */
    static bool exportMulti (EditorContext& context, const juce::File& target);

    /** The target with ".xml" added when the chosen name has no extension. */
    static juce::File withDocumentExtension (const juce::File& chosen);

private:
    /** Writes beside the target, then renames over it: never a half-written document. */
    static bool writeWhole (const juce::File& target, const std::string& text);
};

} // namespace SamplerGUI
