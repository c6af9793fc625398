#include "persistence/TextElementWriter.h"

#include "persistence/Base64.h"
#include "persistence/XmlCharacters.h"
#include "persistence/XmlOutput.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace Persistence
{

namespace
{
    /** The writer gathers small pieces and hands them over this many bytes at a time. */
    constexpr std::size_t pendingBytes = 65536;
    constexpr std::size_t base64PieceBytes = 3 * 16384;

    // libxml2 indents two spaces a level and stops indenting deeper at 30 levels.
    constexpr std::size_t indentPerLevel = 2;
    constexpr std::size_t deepestIndentedLevel = 30;

    /** libxml2 counts text lengths in int: no tree could hold a longer text,
        so the text writer refuses it as the tree writer does. */
    void checkLength (std::size_t length)
    {
        if (length > static_cast<std::size_t> (INT_MAX))
            throw std::bad_alloc();
    }
}

TextElementWriter::TextElementWriter (XmlOutput& destination)
    : output (destination), pending (std::make_unique<char[]> (pendingBytes))
{
}

TextElementWriter::TextElementWriter (XmlOutput& destination, std::size_t depth)
    : TextElementWriter (destination)
{
    started = true;
    insideDepth = depth;
    open.assign (depth, OpenElement { "", 0, false, true, false });
}

TextElementWriter::~TextElementWriter() = default;

TextElementWriter::OpenElement& TextElementWriter::current()
{
    if (open.empty())
        throw std::logic_error ("no element is open");
    return open.back();
}

void TextElementWriter::put (const char* bytes, std::size_t count)
{
    if (count > pendingBytes - used)
    {
        flush();
        if (count >= pendingBytes)
        {
            output.write (bytes, count);
            return;
        }
    }
    std::memcpy (pending.get() + used, bytes, count);
    used += count;
}

void TextElementWriter::put (char c)
{
    if (used == pendingBytes)
        flush();
    pending[used++] = c;
}

void TextElementWriter::putName (const OpenElement& element)
{
    put (element.name, element.nameLength);
}

void TextElementWriter::indent (std::size_t level)
{
    const auto count = indentPerLevel * std::min (level, deepestIndentedLevel);
    if (count > pendingBytes - used)
        flush();
    std::memset (pending.get() + used, ' ', count);
    used += count;
}

void TextElementWriter::closeStartTag()
{
    auto& element = current();
    if (element.tagOpen)
    {
        put ('>');
        element.tagOpen = false;
    }
}

void TextElementWriter::openForChild()
{
    auto& parent = current();
    if (parent.hasText)
        throw std::logic_error ("an element holds either a text or elements");
    if (parent.tagOpen)
    {
        put (">\n", 2);
        parent.tagOpen = false;
    }
    parent.hasChildren = true;
}

void TextElementWriter::startElement (const char* name)
{
    if (! started)
    {
        constexpr std::string_view declaration = "<?xml version=\"1.0\"?>\n";
        put (declaration.data(), declaration.size());
        started = true;
    }
    else if (open.empty())
    {
        throw std::logic_error ("a document has one root element");
    }
    else
    {
        openForChild();
    }

    indent (open.size());
    open.push_back ({ name, std::strlen (name), true, false, false });
    put ('<');
    putName (open.back());
}

void TextElementWriter::addAttribute (const char* name, std::string_view value)
{
    if (! current().tagOpen)
        throw std::logic_error ("attributes come before the element's content");
    put (' ');
    put (name, std::strlen (name));
    put ("=\"", 2);
    putEscaped (value, true);
    put ('"');
}

void TextElementWriter::addText (std::string_view text)
{
    if (current().hasChildren)
        throw std::logic_error ("an element holds either a text or elements");
    closeStartTag();
    current().hasText = true;
    putEscaped (text, false);
}

void TextElementWriter::putEscaped (std::string_view text, bool inAttribute)
{
    if (inAttribute ? isPlainAttribute (text) : isPlainText (text))
    {
        checkLength (text.size());
        put (text.data(), text.size());
        return;
    }
    escaped.clear();
    if (inAttribute)
        appendEscapedAttribute (escaped, text);
    else
        appendEscapedText (escaped, text);
    put (escaped.data(), escaped.size());
}

void TextElementWriter::addBase64 (const std::uint8_t* bytes, std::size_t count)
{
    if (current().hasChildren)
        throw std::logic_error ("an element holds either a text or elements");
    checkLength (base64Length (count));
    closeStartTag();
    current().hasText = true;
    flush();

    if (base64Piece == nullptr)
        base64Piece = std::make_unique<char[]> (base64Length (base64PieceBytes));
    // Pieces of a multiple of three bytes encode to the text of the whole.
    for (std::size_t done = 0; done < count;)
    {
        const auto piece = std::min (base64PieceBytes, count - done);
        const auto characters = base64EncodeInto (bytes + done, piece, base64Piece.get());
        output.write (base64Piece.get(), characters);
        done += piece;
    }
}

void TextElementWriter::endElement()
{
    const auto element = current();
    open.pop_back();
    if (element.tagOpen)
    {
        put ("/>", 2);
    }
    else
    {
        if (element.hasChildren)
            indent (open.size());
        put ("</", 2);
        putName (element);
        put ('>');
    }
    // Every element sits on a line of its own: its parent holds elements (or
    // it is the root, which the declaration's line feed also follows).
    put ('\n');
}

void TextElementWriter::addTextElement (const char* name, std::string_view text)
{
    const auto nameLength = std::strlen (name);
    const auto level = open.size();
    const auto indentation = indentPerLevel * std::min (level, deepestIndentedLevel);
    // Indentation, "<name>", the text, "</name>" and the line feed.
    const auto length = indentation + 2 * nameLength + 6 + text.size();
    if (open.empty() || open.back().hasText || length > pendingBytes || ! isPlainText (text))
    {
        ElementWriter::addTextElement (name, text);
        return;
    }

    openForChild();

    if (length > pendingBytes - used)
        flush();
    auto* out = pending.get() + used;
    std::memset (out, ' ', indentation);
    out += indentation;
    *out++ = '<';
    std::memcpy (out, name, nameLength);
    out += nameLength;
    *out++ = '>';
    std::memcpy (out, text.data(), text.size());
    out += text.size();
    *out++ = '<';
    *out++ = '/';
    std::memcpy (out, name, nameLength);
    out += nameLength;
    *out++ = '>';
    *out++ = '\n';
    used = static_cast<std::size_t> (out - pending.get());
}

void TextElementWriter::finish()
{
    if (! open.empty())
        throw std::logic_error ("an element is still open");
    flush();
}

void TextElementWriter::finishInside()
{
    if (open.size() != insideDepth)
        throw std::logic_error ("an element is still open");
    flush();
}

namespace
{
    /** A batch of neighbouring elements is about this many bytes, or this many elements. */
    constexpr std::size_t batchBytes = std::size_t { 1 } << 20;
    constexpr std::size_t batchElements = 256;

    class TextOutput final : public XmlOutput
    {
    public:
        explicit TextOutput (std::string& destination) : text (destination) {}
        void write (const char* bytes, std::size_t count) override { text.append (bytes, count); }

    private:
        std::string& text;
    };
}

void TextElementWriter::addElements (const Elements& elements)
{
    if (numThreads < 2 || elements.count < parallelFromElements || elements.count < 2 || open.empty())
    {
        ElementWriter::addElements (elements);
        return;
    }
    addElementsInParallel (elements);
}

void TextElementWriter::addElementsInParallel (const Elements& elements)
{
    // The parent's start tag closes as its first child's would close it.
    openForChild();

    struct Batch
    {
        std::size_t first, end;
        bool here;   // heavier than a batch: written on this thread, into the output
    };
    std::vector<Batch> batches;
    std::size_t weight = 0;
    for (std::size_t i = 0; i < elements.count; ++i)
    {
        const auto bytes = elements.weigh ? elements.weigh (i) : 0;
        if (bytes >= batchBytes)
        {
            batches.push_back ({ i, i + 1, true });
            continue;
        }
        if (batches.empty() || batches.back().here || batches.back().end - batches.back().first >= batchElements || weight >= batchBytes)
        {
            batches.push_back ({ i, i, false });
            weight = 0;
        }
        batches.back().end = i + 1;
        weight += bytes;
    }

    enum class State { waiting, writing, written };
    const auto window = 2 * numThreads;
    const auto depth = open.size();
    std::mutex lock;
    std::condition_variable changed;
    std::vector<State> states (batches.size(), State::waiting);
    std::vector<std::string> texts (window);              // batch b's text in texts[b % window]
    std::vector<std::exception_ptr> failures (window);
    std::size_t handedOver = 0, nextClaim = 0;
    bool stopping = false;

    const auto writeBatch = [&elements, &batches] (ElementWriter& writer, std::size_t b)
    {
        for (auto i = batches[b].first; i < batches[b].end; ++i)
            elements.write (writer, i);
    };

    // A thread takes the next batch once its text has room in the window.
    const auto work = [&]
    {
        std::unique_lock hold (lock);
        for (;;)
        {
            changed.wait (hold, [&] { return stopping || nextClaim >= batches.size() || nextClaim < handedOver + window; });
            if (stopping || nextClaim >= batches.size())
                return;
            const auto b = nextClaim++;
            if (batches[b].here || states[b] != State::waiting)
                continue;
            states[b] = State::writing;
            hold.unlock();
            std::exception_ptr failure;
            auto& text = texts[b % window];
            try
            {
                text.clear();
                TextOutput output (text);
                TextElementWriter writer (output, depth);
                writeBatch (writer, b);
                writer.finishInside();
            }
            catch (...)
            {
                failure = std::current_exception();
            }
            hold.lock();
            failures[b % window] = failure;
            states[b] = State::written;
            changed.notify_all();
        }
    };

    std::vector<std::thread> threads;
    const auto stop = [&]
    {
        {
            const std::scoped_lock hold (lock);
            stopping = true;
        }
        changed.notify_all();
        for (auto& thread : threads)
            thread.join();
    };
    try
    {
        try
        {
            const auto wanted = std::min (numThreads - 1, batches.size());
            threads.reserve (wanted);
            for (std::size_t t = 0; t < wanted; ++t)
                threads.emplace_back (work);
        }
        catch (const std::system_error&)
        {
            // Fewer threads than asked: this one writes what nobody takes.
        }

        // In order: a batch nobody has taken yet is written here, straight
        // into the output; one a thread writes is waited for and handed over.
        for (std::size_t b = 0; b < batches.size(); ++b)
        {
            std::unique_lock hold (lock);
            if (batches[b].here || states[b] == State::waiting)
            {
                states[b] = State::writing;
                hold.unlock();
                writeBatch (*this, b);
                hold.lock();
            }
            else
            {
                changed.wait (hold, [&] { return states[b] == State::written; });
                if (auto failure = std::exchange (failures[b % window], nullptr))
                    std::rethrow_exception (failure);
                hold.unlock();
                const auto& text = texts[b % window];
                put (text.data(), text.size());
                hold.lock();
            }
            states[b] = State::written;
            handedOver = b + 1;
            hold.unlock();
            changed.notify_all();
        }
    }
    catch (...)
    {
        stop();
        throw;
    }
    stop();
}

void TextElementWriter::flush()
{
    if (used == 0)
        return;
    output.write (pending.get(), used);
    used = 0;
}

} // namespace Persistence
