#include "persistence/OwnedElement.h"

#include "persistence/XmlDocument.h"

#include <utility>

namespace Persistence
{

OwnedElement::OwnedElement (const char* name) : element (newElement (name)) {}

OwnedElement::~OwnedElement()
{
    freeElement (element);
}

xmlNode* OwnedElement::release() noexcept
{
    return std::exchange (element, nullptr);
}

} // namespace Persistence
