#pragma once

#include <string>
#include <vector>

namespace Ketrun {

// Reads the character dictionary: one entry per line, the bytes of the line
// without its line end (LF or CRLF), nothing else removed. A line feed at the
// very end of the file adds no empty entry.
//
// When the file cannot be opened, prints a message on standard output and
// ends the process with exit code 1.
std::vector<std::string> LoadDictionary(const std::string& path);

// LoadDictionary for the recogniser, which cannot read anything without
// entries: an empty dictionary, too, ends the process with exit code 1, after
// a message on standard error.
std::vector<std::string> LoadUsableDictionary(const std::string& path);

}  // namespace Ketrun
