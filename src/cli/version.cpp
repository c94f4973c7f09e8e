/*
 * Supplies the program's version from a build-time macro and the models' version from a file
 * beside the worker, falling back to "unknown" when that file's first line is absent or
 * unsuitable.
 */
#include "cli/version.h"

#include <filesystem>
#include <fstream>

#ifndef KETRUN_VERSION
#define KETRUN_VERSION "unknown"
#endif

namespace Ketrun::Cli {

namespace {

// A version is one short line; anything longer is not one.
constexpr size_t kMaxVersionLength = 64;

}  // namespace

std::string ProgramVersion() { return KETRUN_VERSION; }

std::string ModelsVersion(const std::string& worker_path) {
  const auto file = std::filesystem::path(worker_path).parent_path() / "models" / "VERSION";
  std::ifstream in(file, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line)) return "unknown";
  // With Windows line ends, getline leaves the carriage return in the line, since the stream is
  // binary.
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.pop_back();
  if (line.empty() || line.size() > kMaxVersionLength) return "unknown";
  for (const char c : line) {
    if (static_cast<unsigned char>(c) < 0x20) return "unknown";
  }
  return line;
}

}  // namespace Ketrun::Cli
