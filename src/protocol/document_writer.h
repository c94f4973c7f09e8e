#pragma once

#include <string>

#include <json/value.h>

namespace Ketrun {

// Writes a status or result document the way hosts read it: jsoncpp's stream
// writer with its default settings (members sorted by name, tab indents,
// everything past ASCII as \u escapes), then one line feed.
std::string SerializeDocument(const Json::Value& document);

}  // namespace Ketrun
