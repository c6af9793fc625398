#pragma once

#include "persistence/ElementWriter.h"
#include "persistence/OwnedElement.h"

#include <memory>

namespace Persistence
{

/** Builds the element tree a record writes (libxml2 nodes, as newElement and
    its companions make them). The tree is freed with the writer unless it is
    taken with release. Calls without an open element throw std::logic_error. */
class TreeElementWriter final : public ElementWriter
{
public:
    TreeElementWriter() = default;

    void startElement (const char* name) override;
    void addAttribute (const char* name, std::string_view value) override;
    void addText (std::string_view text) override;
    void addBase64 (const std::uint8_t* bytes, std::size_t count) override;
    void endElement() override;

    /** The root element and everything in it (null when nothing was written);
        the caller owns it. */
    xmlNode* release() noexcept;

private:
    xmlNode* current() const;

    std::unique_ptr<OwnedElement> root;
    xmlNode* open = nullptr;
};

/** The tree of a record that writes itself with writeXml (ElementWriter&). */
template <typename Record>
xmlNode* treeOf (const Record& record)
{
    TreeElementWriter writer;
    record.writeXml (writer);
    return writer.release();
}

} // namespace Persistence
