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

std::string DocumentLoader::diagnose (const juce::MemoryBlock& bytes, std::optional<Kind> expected)
{
    // Only the outer element is parsed: enough to tell what the document is meant to be.
    juce::XmlDocument parser (bytes.toString());
    const auto root = parser.getDocumentElement (true);
    if (root == nullptr)
    {
        const auto error = parser.getLastParseError();
        return "not an XML document" + (error.isEmpty() ? std::string() : " (" + error.toStdString() + ")");
    }

    const auto tag = root->getTagName();
    const bool isMulti = tag == multiRoot;
    const bool isProgram = tag == programRoot;

    if (! isMulti && ! isProgram)
        return "not a Zentraphine program or multi document (its root element is <" + tag.toStdString() + ">)";
    if (expected && *expected == Kind::Multi && isProgram)
        return "is a program document, not a multi (render it with --program)";
    if (expected && *expected == Kind::Program && isMulti)
        return "is a multi document, not a program (render it with --multi)";
    return std::string ("damaged ") + (isMulti ? "multi" : "program")
           + " document: it is not well-formed XML or a value in it does not parse";
}

DocumentLoader::Document DocumentLoader::load (const juce::File& file, std::optional<Kind> expected)
{
    const auto bytes = readBytes (file);
    const auto xml = Persistence::parseXmlText (static_cast<const char*> (bytes.getData()), bytes.getSize());
    const auto* root = xml ? xml.getRootElement() : nullptr;
    const auto rootName = root != nullptr ? Persistence::nodeName (root) : std::string_view();
    const bool isMulti = rootName == multiRoot;
    const bool isProgram = rootName == programRoot;
    if ((! isMulti && ! isProgram) || (expected && (*expected == Kind::Multi) != isMulti))
        throw ToolError::aboutFile (pathOf (file), diagnose (bytes, expected));

    Document document;
    document.kind = isMulti ? Kind::Multi : Kind::Program;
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
    catch (const Persistence::ParseError&)
    {
        document.multi.reset();
        document.program.reset();
    }
    if (document.multi == nullptr && document.program == nullptr)
        throw ToolError::aboutFile (pathOf (file), diagnose (bytes, expected));
    return document;
}

void DocumentLoader::reportDropped (std::ostream& out, const juce::File& file, const Document& document)
{
    for (const auto& line : document.dropped)
        out << "zentraphine: " << pathOf (file) << ": " << line << "\n";
}

} // namespace ZentraphineTool
