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

xmlNode* TreeElementWriter::current() const
{
    if (open == nullptr)
        throw std::logic_error ("no element is open");
    return open;
}

void TreeElementWriter::addAttribute (const char* name, std::string_view value)
{
    setAttribute (current(), name, std::string (value));
}

void TreeElementWriter::addText (std::string_view text)
{
    Persistence::addText (current(), text);
}

void TreeElementWriter::addBase64 (const std::uint8_t* bytes, std::size_t count)
{
    addAsciiText (current(), base64Encode (bytes, count));
}

void TreeElementWriter::endElement()
{
    auto* element = current();
    open = element != root->get() ? element->parent : nullptr;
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
