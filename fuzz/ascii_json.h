#pragma once

#include <string>

#include <json/value.h>

namespace Ketrun::Fuzzing {

// Ends the process (abort, seen by the fuzzer as a crash) unless `document`
// is ASCII only, parses as one JSON object and ends with a line feed; returns
// the parsed value.
Json::Value RequireAsciiJson(const std::string& document);

// Ends the process unless `condition` holds, naming `what` on standard error.
void Require(bool condition, const char* what);

}  // namespace Ketrun::Fuzzing
