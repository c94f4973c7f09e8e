/*
 * Cuts a path after its last separator: with '/', "/opt/app/run" gives "/opt/app/", and "run"
 * gives "./".
 */
#include "platform/executable.h"

namespace Ketrun::Platform {

std::string DirectoryOfPath(const std::string& path) {
  const size_t separator = path.rfind(kPathSeparator);
  if (separator == std::string::npos) return std::string(".") + kPathSeparator;
  return path.substr(0, separator + 1);
}

}  // namespace Ketrun::Platform
