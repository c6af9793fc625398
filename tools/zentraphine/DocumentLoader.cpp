#include "tools/zentraphine/DocumentLoader.h"

#include "tools/zentraphine/ToolError.h"

#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "persistence/ParseError.h"
#include "persistence/XmlDocument.h"
#include "tools/zentraphine/DroppedZoneReport.h"

#include <ostream>

namespace ZentraphineTool
{

namespace
{
    constexpr const char* multiRoot = "zentraphine";
    constexpr const char* programRoot = "part";

    std::string pathOf (const juce::File& file) { return file.getFullPathName().toStdString(); }
}

const char* DocumentLoader::kindName (Kind kind) noexcept
{
    return kind == Kind::Multi ? "multi" : "program";
}

juce::MemoryBlock DocumentLoader::readBytes (const juce::File& file)
{
    if (file.isDirectory())
        throw ToolError::aboutFile (pathOf (file), "is a folder, not a document");
    if (! file.existsAsFile())
        throw ToolError::aboutFile (pathOf (file), "no such file");

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        throw ToolError::aboutFile (pathOf (file), "cannot be read (" + stream.getStatus().getErrorMessage().toStdString() + ")");

    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes);
    if (bytes.isEmpty())
        throw ToolError::aboutFile (pathOf (file), "is empty");
    return bytes;
}

std::string DocumentLoader::diagnose (const juce::MemoryBlock& bytes, const std::string& problem)
{
    // Only the outer element is parsed: enough to tell what the document is meant to be.
    juce::XmlDocument parser (bytes.toString());
    const auto root = parser.getDocumentElement (true);
    const auto tag = root != nullptr ? root->getTagName() : juce::String();
    if (tag == multiRoot || tag == programRoot)
        return std::string ("cannot be read as a ") + (tag == multiRoot ? "multi" : "program") + " document: " + problem;
    return "not an XML document: " + problem;
}

DocumentLoader::Document DocumentLoader::load (const juce::File& file, std::optional<Kind> expected, const std::string& otherKindHint)
{
    const auto bytes = readBytes (file);
    const auto xml = Persistence::parseXmlText (static_cast<const char*> (bytes.getData()), bytes.getSize());
    if (! xml)
        throw ToolError::aboutFile (pathOf (file), diagnose (bytes, xml.getProblem()));

    const auto* root = xml.getRootElement();
    const auto rootName = root != nullptr ? Persistence::nodeName (root) : std::string_view();
    const bool isMulti = rootName == multiRoot;
    const bool isProgram = rootName == programRoot;
    if (! isMulti && ! isProgram)
        throw ToolError::aboutFile (pathOf (file), "not a Zentraphine program or multi document (its root element is <"
                                    + std::string (rootName) + ">)");
    if (expected && (*expected == Kind::Multi) != isMulti)
    {
        const auto* hint = otherKindHint.empty() ? (isMulti ? "render it with --multi" : "render it with --program")
                                                 : otherKindHint.c_str();
        throw ToolError::aboutFile (pathOf (file), std::string (isMulti ? "is a multi document, not a program ("
                                                                        : "is a program document, not a multi (")
                                    + hint + ")");
    }

    Document document;
    document.kind = isMulti ? Kind::Multi : Kind::Program;
    const std::string what = isMulti ? "damaged multi document: " : "damaged program document: ";
    try
    {
        if (isMulti)
        {
            document.multi = SamplerEngine::Multi::fromXml (root);
            if (document.multi != nullptr)
                document.dropped = DroppedZoneReport::forMulti (root, *document.multi);
        }
        else
        {
            document.program = SamplerEngine::Part::fromXml (root);
            if (document.program != nullptr)
                document.dropped = DroppedZoneReport::forProgram (root, *document.program);
        }
    }
    catch (Persistence::ParseError& error)
    {
        // A number in the root element's own attributes has no element inside it to name.
        error.locate (std::string (rootName), Persistence::lineOf (root));
        throw ToolError::aboutFile (pathOf (file), what + error.what());
    }
    if (document.multi == nullptr && document.program == nullptr)
        throw ToolError::aboutFile (pathOf (file), what + "the reader could not use it");
    return document;
}

void DocumentLoader::reportDropped (std::ostream& out, const juce::File& file, const Document& document)
{
    for (const auto& line : document.dropped)
        out << "zentraphine: " << pathOf (file) << ": " << line << "\n";
}

} // namespace ZentraphineTool
