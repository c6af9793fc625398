#pragma once

#include "persistence/XmlFwd.h"

namespace Persistence
{

/** An element tree under construction. A writer builds its element inside one
    and releases it when the tree is complete; if building stops half-way (libxml2
    ran out of memory) the destructor frees everything appended so far. */
class OwnedElement
{
public:
    /** A new element of that name (throws std::bad_alloc when none can be made). */
    explicit OwnedElement (const char* name);
    ~OwnedElement();

    OwnedElement (const OwnedElement&) = delete;
    OwnedElement& operator= (const OwnedElement&) = delete;

    xmlNode* get() const noexcept { return element; }
    /** Hands the finished tree to the caller. */
    xmlNode* release() noexcept;

private:
    xmlNode* element;
};

} // namespace Persistence
