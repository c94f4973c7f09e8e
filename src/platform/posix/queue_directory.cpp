/*
 * Picks the directory for the user's queue sockets and remembers it. QueueDirectory searches under
 * a lock until one search succeeds: the runtime directory is tried first, then a per-user
 * directory below the temporary one, and either must pass IsPrivateDirectory. A failure is not
 * remembered, so the next call searches again.
 */
#include "platform/posix/queue_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Ketrun::Platform {

namespace {

constexpr mode_t kPrivateMode = 0700;

std::string AbsoluteEnvironment(const char* name) {
  const char* value = std::getenv(name);
  // A relative value counts as unset, since its meaning would change with the working directory.
  if (value == nullptr || value[0] != '/') return {};
  // Trailing slashes must go: lstat on "/run/x/" would follow a symbolic link named x, and
  // IsPrivateDirectory could not see that it is one. A lone "/" is kept.
  std::string path(value);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string TemporaryDirectory() {
  const std::string tmpdir = AbsoluteEnvironment("TMPDIR");
  return tmpdir.empty() ? "/tmp" : tmpdir;
}

bool FindDirectory(std::string& directory, std::string& problem) {
  const std::string runtime = AbsoluteEnvironment("XDG_RUNTIME_DIR");
  // A failed check leaves its reason in problem even if the fallback then succeeds, so problem
  // counts only when the result is false.
  if (!runtime.empty() && IsPrivateDirectory(runtime, problem)) {
    directory = runtime;
    return true;
  }
  const std::string own =
      TemporaryDirectory() + "/ketrun-" + std::to_string(static_cast<unsigned long>(geteuid()));
  // mkdir does not follow a symbolic link at the name; whatever stands there
  // (made by anyone) must then pass the check.
  if (mkdir(own.c_str(), kPrivateMode) != 0 && errno != EEXIST) {
    problem = "cannot create " + own + ": " + std::strerror(errno);
    return false;
  }
  if (!IsPrivateDirectory(own, problem)) return false;
  directory = own;
  return true;
}

}  // namespace

bool IsPrivateDirectory(const std::string& path, std::string& problem) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) {
    problem = path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    problem = path + " is not a directory";
    return false;
  }
  if (info.st_uid != geteuid()) {
    problem = path + " belongs to another user (uid " +
              std::to_string(static_cast<unsigned long>(info.st_uid)) + ")";
    return false;
  }
  // 077 covers the group and other bits: 0700 passes, while 0750 fails and is reported as "750".
  if ((info.st_mode & 077) != 0) {
    problem = path + " is open to other users (mode " + std::to_string((info.st_mode >> 6) & 7) +
              std::to_string((info.st_mode >> 3) & 7) + std::to_string(info.st_mode & 7) + ")";
    return false;
  }
  return true;
}

bool QueueDirectory(std::string& directory, std::string& problem) {
  static std::mutex lock;
  static std::string found;
  std::lock_guard<std::mutex> guard(lock);
  // FindDirectory writes its result only on success, so an empty string means that nothing has
  // been found yet.
  if (found.empty() && !FindDirectory(found, problem)) return false;
  directory = found;
  return true;
}

}  // namespace Ketrun::Platform
