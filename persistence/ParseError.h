#pragma once

#include <stdexcept>
#include <string>

namespace Persistence
{

/** Thrown by the document readers when a number in a document does not parse.
    It abandons the whole document: the nested readers let it pass, and the
    top-level entry points (readMultiDocument, readProgramDocument) catch it and
    give none, so nothing is installed and nothing reaches the host.

    On its way out it learns where it came from: the first reader loop it
    passes (forEachChildElement) names the element that held the text and the
    line it began on, so a tool can say "<basenote> on line 12: "sixty" is not
    a number". */
class ParseError : public std::runtime_error
{
public:
    explicit ParseError (const std::string& problemText)
        : std::runtime_error (problemText), problem (problemText), message (problemText) {}

    /** Names the element the failing text belongs to (0 for an unknown line);
        only the first call counts, which is the innermost element. */
    void locate (const std::string& elementName, long lineNumber)
    {
        if (! element.empty())
            return;
        element = elementName;
        line = lineNumber;
        message = "<" + element + ">" + (line > 0 ? " on line " + std::to_string (line) : std::string()) + ": " + problem;
    }

    const std::string& getProblem() const noexcept { return problem; }
    /** Empty until located. */
    const std::string& getElementName() const noexcept { return element; }
    long getLine() const noexcept { return line; }

    /** The problem, after the element and line once they are known. */
    const char* what() const noexcept override { return message.c_str(); }

private:
    std::string problem;
    std::string element;
    long line = 0;
    std::string message;
};

} // namespace Persistence
