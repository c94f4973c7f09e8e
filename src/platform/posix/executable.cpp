#include "platform/executable.h"

#include <unistd.h>

#include <climits>

namespace Ketrun::Platform {

std::string ExecutableDirectory() {
  char path[PATH_MAX] = {};
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  const std::string full = length > 0 ? std::string(path, static_cast<size_t>(length)) : "";
  const size_t slash = full.rfind(kPathSeparator);
  if (slash == std::string::npos) return std::string(".") + kPathSeparator;
  return full.substr(0, slash + 1);
}

}  // namespace Ketrun::Platform
