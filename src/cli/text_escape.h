#pragma once

#include <string>
#include <string_view>

// Escaping of recognised texts and file names for the output formats. Every
// function first replaces each byte that is not part of a well-formed UTF-8
// sequence with U+FFFD, so that the outputs are always valid UTF-8.
namespace Ketrun::Cli {

// `text` with ill-formed UTF-8 replaced.
std::string ValidUtf8(std::string_view text);

// A JSON string literal, quotes included; non-ASCII characters stay UTF-8,
// control characters become \n, \t, ... or \u00XX.
std::string JsonString(std::string_view text);

// Character data or an attribute value of XML: & < > " ' as entities;
// control characters that XML 1.0 does not allow become U+FFFD.
std::string XmlEscaped(std::string_view text);

// One TSV field: backslash, tab, line feed and carriage return as \\ \t \n \r.
std::string TsvField(std::string_view text);

}  // namespace Ketrun::Cli
