#include "platform/executable.h"

#include <windows.h>

#include <cstring>

namespace Ketrun::Platform {

std::string ExecutableDirectory() {
  // 260 bytes, zero-filled; a longer path arrives cut by the system, and the
  // result of the call is not needed: the buffer says it all.
  char path[260];
  std::memset(path, 0, sizeof(path));
  GetModuleFileNameA(nullptr, path, sizeof(path));
  return DirectoryOfPath(std::string(path, strnlen(path, sizeof(path))));
}

}  // namespace Ketrun::Platform
