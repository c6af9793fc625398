#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace SamplerEngine
{
class Multi;
class Part;
}

namespace ZentraphineTool
{

/** Reads program and multi documents from files with the instrument's own
    document readers, and says in words what is wrong when one cannot be used:
    a missing or unreadable file, text that is not XML, a document of the other
    kind or of another program, or a document the reader refuses.

    The bytes are parsed once; the root element says which reader reads them.
    Zones the reader dropped are listed in the document's `dropped` lines. */
class DocumentLoader
{
public:
    enum class Kind
    {
        Multi,
        Program
    };

    struct Document
    {
        Kind kind = Kind::Multi;
        std::unique_ptr<SamplerEngine::Multi> multi;     // set for a multi
        std::unique_ptr<SamplerEngine::Part> program;    // set for a program
        std::vector<std::string> dropped;                // per part that lost zones: how many and why
    };

    /** A document of the expected kind, or of either kind when none is given.
        Throws ToolError naming the file otherwise; for a document of the other
        kind the message ends with the hint (by default how to render it). */
    static Document load (const juce::File& file, std::optional<Kind> expected = std::nullopt,
                          const std::string& otherKindHint = {});

    static const char* kindName (Kind kind) noexcept;

    /** Prints the document's dropped lines on the stream, each after "zentraphine: FILE: ". */
    static void reportDropped (std::ostream& out, const juce::File& file, const Document& document);

private:
    static juce::MemoryBlock readBytes (const juce::File& file);
    /** Why a document that does not parse cannot be used, and what it was meant to be. */
    static std::string diagnose (const juce::MemoryBlock& bytes, const std::string& problem);
};

} // namespace ZentraphineTool
