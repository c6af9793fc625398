#pragma once

#include "persistence/ParseError.h"
#include "persistence/TextForms.h"
#include "persistence/XmlDocument.h"

#include <string_view>

namespace Persistence
{

// Small pieces shared by the records' document readers.

/** Calls visit (child, name) for every element child in document order; text,
    comment and other nodes are skipped. A ParseError thrown while a child is
    read leaves naming that child and its line, unless an element inside it
    was named already. */
template <typename Visitor>
void forEachChildElement (const xmlNode* element, Visitor&& visit)
{
    for (auto* child = firstChild (element); child != nullptr; child = nextSibling (child))
    {
        if (! isElement (child))
            continue;
        try
        {
            visit (child, nodeName (child));
        }
        catch (ParseError& error)
        {
            error.locate (std::string (nodeName (child)), lineOf (child));
            throw;
        }
    }
}

/** A real setting stored as a double but read through a 32-bit float, as the
    format has always read them. */
inline double widenedFloatText (const xmlNode* element)
{
    return static_cast<double> (parseFloat (elementText (element)));
}

/** The value whose lower-cased name equals the lower-cased first token of the
    text, or fallback when none does. */
template <typename Enum, typename Values, typename NameOf>
Enum enumFromLenientName (std::string_view text, const Values& values, NameOf nameOf, Enum fallback)
{
    const auto wanted = toLower (firstToken (text));
    for (const auto value : values)
        if (toLower (nameOf (value)) == wanted)
            return value;
    return fallback;
}

} // namespace Persistence
