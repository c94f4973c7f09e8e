/*
 * Finds the running program's directory through the /proc/self/exe link; when that cannot be read,
 * DirectoryOfPath gets an empty path.
 */
#include "platform/executable.h"

#include <unistd.h>

#include <climits>

namespace Ketrun::Platform {

std::string ExecutableDirectory() {
  char path[PATH_MAX] = {};
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  return DirectoryOfPath(length > 0 ? std::string(path, static_cast<size_t>(length)) : "");
}

}  // namespace Ketrun::Platform
