#pragma once

// libxml2's node type, declared the way libxml2 declares it, so that record
// headers can name it without pulling in the whole libxml2 API.
struct _xmlNode;
using xmlNode = _xmlNode;

namespace Persistence
{
class ElementWriter;
struct ExtraAttribute;
}
