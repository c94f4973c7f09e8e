#pragma once

#include <string>
#include <vector>

namespace Ketrun::Cli {

// One flag as the worker itself describes it.
struct WorkerFlag {
  std::string name, type, default_value, meaning;
};

// Asks the worker at `worker_path` for its flags (the flag library's
// --helpxml) and returns those the worker defines itself, without the flag
// library's own. False, with `error` set, when the worker gives no usable list.
bool ReadWorkerFlags(const std::string& worker_path, std::vector<WorkerFlag>& flags,
                     std::string& error);

// Reads a --helpxml listing (exposed for tests).
std::vector<WorkerFlag> ParseFlagListing(const std::string& xml);

}  // namespace Ketrun::Cli
