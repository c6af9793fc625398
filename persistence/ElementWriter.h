#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Persistence
{

/** An attribute a container puts on a record's element (an envelope's type,
    an LFO's number); none when the name is null. */
struct ExtraAttribute
{
    const char* name = nullptr;
    std::string_view value;
};

/** Where a record writes its element: the one description of a record's
    markup, whether it becomes a libxml2 tree (TreeElementWriter, for the
    readers' tests and the tools) or goes out as text (TextElementWriter, for
    documents). Both give the same bytes: a tree dumped by xmlToText and the
    text written directly are equal.

    An element holds either child elements or one text (or none at all): the
    format never mixes them, and only then is libxml2's indented layout the
    same whatever the writer. Texts and attribute values are UTF-8; what XML
    1.0 cannot carry is written as U+FFFD. Element and attribute names are
    plain ASCII names the caller keeps alive until the element ends (string
    literals). Failures throw std::bad_alloc. */
class ElementWriter
{
public:
    virtual ~ElementWriter() = default;

    /** Opens an element inside the open one (the root when none is open). */
    virtual void startElement (const char* name) = 0;
    /** An attribute of the element just started, before anything inside it. */
    virtual void addAttribute (const char* name, std::string_view value) = 0;
    /** The text of the open element, its only content. */
    virtual void addText (std::string_view text) = 0;
    /** The base64 text of the bytes (as base64Encode), as the open element's only content. */
    virtual void addBase64 (const std::uint8_t* bytes, std::size_t count) = 0;
    /** Closes the open element. */
    virtual void endElement() = 0;

    /** The container's attribute, when there is one. */
    void addAttribute (const ExtraAttribute& attribute)
    {
        if (attribute.name != nullptr)
            addAttribute (attribute.name, attribute.value);
    }

    /** Elements a container writes one after another inside the open
        element: element i by write (writer, i). weigh (i) says about how many
        bytes it takes (its samples' text), for sharing them out. */
    struct Elements
    {
        std::size_t count = 0;
        std::function<void (ElementWriter& writer, std::size_t index)> write;
        std::function<std::size_t (std::size_t index)> weigh;
    };

    /** Writes the elements inside the open element, with the bytes writing
        them one after the other here gives. A writer may write them on
        several threads at once, each with a writer of its own, so `write`
        and `weigh` must only read what they share; what they throw comes out
        of this call. */
    virtual void addElements (const Elements& elements)
    {
        for (std::size_t i = 0; i < elements.count; ++i)
            elements.write (*this, i);
    }

    /** <name>text</name> inside the open element (a writer may do it in one go). */
    virtual void addTextElement (const char* name, std::string_view text)
    {
        startElement (name);
        addText (text);
        endElement();
    }
};

} // namespace Persistence
