#pragma once

#include <string>

namespace Ketrun::Cli {

// ketrun-ocr's own version (set by the build).
std::string ProgramVersion();

// The version of the models bundled beside the worker at `worker_path`: the
// first line of models/VERSION in the worker's directory, or "unknown".
std::string ModelsVersion(const std::string& worker_path);

}  // namespace Ketrun::Cli
