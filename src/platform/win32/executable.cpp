#include "platform/executable.h"

#include <windows.h>

#include <cstring>

namespace Ketrun::Platform {

std::string DirectoryOfPath(const std::string& path) {
  const size_t separator = path.rfind(kPathSeparator);
  if (separator == std::string::npos) return std::string(".") + kPathSeparator;
  return path.substr(0, separator + 1);
}

std::string ExecutableDirectory() {
  // 260 bytes, zero-filled; a longer path arrives cut by the system, and the
  // result of the call is not needed: the buffer says it all.
  char path[260];
  std::memset(path, 0, sizeof(path));
  GetModuleFileNameA(nullptr, path, sizeof(path));
  return DirectoryOfPath(std::string(path, strnlen(path, sizeof(path))));
}

}  // namespace Ketrun::Platform
