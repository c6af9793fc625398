#pragma once

#include <stdexcept>
#include <string>

namespace Persistence
{

/** Thrown by the document readers when a number in a document does not parse.
    It abandons the whole document: the nested readers let it pass, and the
    top-level entry points (readMultiDocument, readProgramDocument) catch it and
    give none, so nothing is installed and nothing reaches the host. */
class ParseError : public std::runtime_error
{
public:
    explicit ParseError (const std::string& what) : std::runtime_error (what) {}
};

} // namespace Persistence
