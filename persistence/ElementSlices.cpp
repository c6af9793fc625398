#include "persistence/ElementSlices.h"

#include <algorithm>
#include <cstring>

namespace Persistence
{

namespace
{
    constexpr auto none = std::string_view::npos;

    bool isSpace (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    }

    /** A tag's name, from `from` to the first space, '/' or '>'. */
    std::string_view nameAt (std::string_view text, std::size_t from) noexcept
    {
        auto end = from;
        while (end < text.size() && ! isSpace (text[end]) && text[end] != '/' && text[end] != '>')
            ++end;
        return text.substr (from, end - from);
    }

    /** The '>' closing the start tag at `open`, quotes followed (a '>' may
        stand in an attribute's value); none when a '<' comes first outside
        quotes, or the text ends. Counts the '=' outside quotes, as attributes. */
    std::size_t startTagEnd (std::string_view text, std::size_t open, std::size_t& attributes) noexcept
    {
        attributes = 0;
        const auto close = text.find ('>', open + 1);
        if (close == none)
            return none;
        const auto tag = text.substr (open + 1, close - open - 1);
        if (tag.find_first_of ("\"'") == none)
        {
            // The usual tag: no quotes, so the first '>' is its end.
            if (tag.find ('<') != none)
                return none;
            attributes = static_cast<std::size_t> (std::count (tag.begin(), tag.end(), '='));
            return close;
        }
        char quote = 0;
        for (auto position = open + 1; position < text.size(); ++position)
        {
            const char c = text[position];
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '=')
                ++attributes;
            else if (c == '>')
                return position;
            else if (c == '<')
                return none;
        }
        return none;
    }

    /** Just past the end tag of `name` that closes the element whose start
        tag ends at `from`: the first "</name" followed by spaces and '>'. */
    std::size_t elementEnd (std::string_view text, std::size_t from, std::string_view name) noexcept
    {
        // memchr skips through the waves' long texts, which hold no '<', at
        // the memory's speed; each '<' of the element's tags is checked in place.
        for (auto at = from; at < text.size();)
        {
            const auto* found = static_cast<const char*> (std::memchr (text.data() + at, '<', text.size() - at));
            if (found == nullptr)
                return none;
            const auto position = static_cast<std::size_t> (found - text.data());
            at = position + 1;
            if (text.size() - position < name.size() + 3 || text[position + 1] != '/'
                || text.compare (position + 2, name.size(), name) != 0)
                continue;
            auto after = position + 2 + name.size();
            if (! isSpace (text[after]) && text[after] != '>')
                continue;   // a longer name
            while (after < text.size() && isSpace (text[after]))
                ++after;
            return after < text.size() && text[after] == '>' ? after + 1 : none;
        }
        return none;
    }
}

std::optional<ElementSlices> ElementSlices::find (std::string_view text, const std::vector<std::string>& path)
{
    if (path.empty())
        return std::nullopt;

    ElementSlices result;
    result.elementName = path.back();
    result.depth = path.size();

    std::size_t position = 0;
    if (text.starts_with ("\xEF\xBB\xBF"))
        position = 3;
    if (text.substr (position).starts_with ("<?xml"))
    {
        const auto close = text.find ("?>", position);
        if (close == none)
            return std::nullopt;
        position = close + 2;
    }

    std::vector<std::string_view> open;
    bool afterSlice = false;
    for (;;)
    {
        const auto at = text.find ('<', position);
        if (at == none)
            break;
        if (at + 1 >= text.size() || text[at + 1] == '!' || text[at + 1] == '?')
            return std::nullopt;

        if (text[at + 1] == '/')
        {
            const auto name = nameAt (text, at + 2);
            const auto close = text.find ('>', at);
            if (close == none || open.empty() || open.back() != name)
                return std::nullopt;
            for (auto i = at + 2 + name.size(); i < close; ++i)
                if (! isSpace (text[i]))
                    return std::nullopt;
            open.pop_back();
            position = close + 1;
            afterSlice = false;
            continue;
        }

        std::size_t attributes = 0;
        const auto close = startTagEnd (text, at, attributes);
        const auto name = nameAt (text, at + 1);
        if (close == none || name.empty() || name.find (':') != none
            || text.substr (at, close - at).find ("xmlns") != none)
            return std::nullopt;
        const bool selfClosing = text[close - 1] == '/';

        const bool atPath = open.size() + 1 == path.size() && name == path.back()
                         && std::equal (open.begin(), open.end(), path.begin());
        if (atPath)
        {
            const auto end = selfClosing ? close + 1 : elementEnd (text, close + 1, name);
            if (end == none)
                return std::nullopt;
            result.slices.push_back ({ at, end, afterSlice });
            position = end;
            afterSlice = true;
            continue;
        }

        if (! selfClosing)
        {
            open.push_back (name);
            if (open.size() > maxDepth)
                return std::nullopt;
        }
        position = close + 1;
        afterSlice = false;
    }

    if (! open.empty() || result.slices.empty())
        return std::nullopt;
    return result;
}

std::string ElementSlices::skeleton (std::string_view text) const
{
    std::string result;
    std::size_t kept = text.size();
    for (const auto& slice : slices)
        kept -= slice.end - slice.begin;
    result.reserve (kept + slices.size() * (elementName.size() + 3));

    std::size_t position = 0;
    for (const auto& slice : slices)
    {
        result.append (text.substr (position, slice.begin - position));
        result.append ("<").append (elementName).append ("/>");
        position = slice.end;
    }
    result.append (text.substr (position));
    return result;
}

bool ElementSlices::isPlainSlice (std::string_view text, std::size_t outerDepth, std::size_t maxAttributes) noexcept
{
    auto depth = outerDepth;
    std::size_t position = 0;
    for (;;)
    {
        const auto at = text.find ('<', position);
        if (at == none)
            return true;
        if (at + 1 >= text.size() || text[at + 1] == '!' || text[at + 1] == '?')
            return false;
        if (text[at + 1] == '/')
        {
            const auto close = text.find ('>', at);
            if (close == none || depth == 0)
                return false;
            --depth;
            position = close + 1;
            continue;
        }
        std::size_t attributes = 0;
        const auto close = startTagEnd (text, at, attributes);
        if (close == none || attributes > maxAttributes)
            return false;
        if (text[close - 1] != '/' && ++depth > maxDepth)
            return false;
        position = close + 1;
    }
}

} // namespace Persistence
