#include "persistence/TreeElementWriter.h"

#include "persistence/Base64.h"
#include "persistence/XmlDocument.h"

#include <libxml/tree.h>

#include <stdexcept>
#include <string>

namespace Persistence
{

void TreeElementWriter::startElement (const char* name)
{
    if (root == nullptr)
    {
        root = std::make_unique<OwnedElement> (name);
        open = root->get();
        return;
    }
    if (open == nullptr)
        throw std::logic_error ("a document has one root element");
    open = addChild (open, newElement (name));
}

void TreeElementWriter::addAttribute (const char* name, std::string_view value)
{
    setAttribute (open, name, std::string (value));
}

void TreeElementWriter::addText (std::string_view text)
{
    Persistence::addText (open, text);
}

void TreeElementWriter::addBase64 (const std::uint8_t* bytes, std::size_t count)
{
    addAsciiText (open, base64Encode (bytes, count));
}

void TreeElementWriter::endElement()
{
    open = open->parent != nullptr && open != root->get() ? open->parent : nullptr;
}

xmlNode* TreeElementWriter::release() noexcept
{
    if (root == nullptr)
        return nullptr;
    auto* tree = root->release();
    root.reset();
    return tree;
}

} // namespace Persistence
