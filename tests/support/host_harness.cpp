/*
 * Helpers for tests that drive processes and message queues: they wait for messages, adapt paths,
 * read files and run a child while capturing its output. The waits and the child control go
 * through the Platform layer.
 */
#include "host_harness.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/message_queue.h"
#include "platform/process.h"

#ifdef _WIN32
#define KETRUN_FILENO _fileno
#else
#define KETRUN_FILENO fileno
#endif

namespace Ketrun::Testing {

const char* const kEmptyResultDocument =
    "{\n"
    "\t\"errorCode\" : 2,\n"
    "\t\"errorMessage\" : \"Empty result\",\n"
    "\t\"result\" : null\n"
    "}\n";

bool NothingArrives(int ms) {
  Platform::Message message;
  return Platform::WaitForMessage(message, ms) == Platform::WaitResult::kTimeout;
}

// Messages with other numbers are taken off the queue and dropped. The timeout starts afresh for
// each wait.
bool AwaitMessage(uint32_t number, int timeout_ms, Platform::Message& message) {
  while (Platform::WaitForMessage(message, timeout_ms) == Platform::WaitResult::kMessage) {
    if (message.number == number) return true;
  }
  return false;
}

std::string NativePath(const std::string& path) {
#ifdef _WIN32
  std::string out = path;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  // On Windows /tmp/a becomes Z:\tmp\a, while a relative a/b only changes its slashes.
  return !path.empty() && path.front() == '/' ? "Z:" + out : out;
#else
  return path;
#endif
}

std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int RunCaptured(const std::string& path, const std::vector<std::string>& args, std::string& output,
                int timeout_ms) {
  // A file, unlike a pipe, cannot fill up and block the child while the parent waits.
  FILE* capture = std::tmpfile();
  if (capture == nullptr) return -2;
  const int32_t pid = Platform::SpawnProcess(path, args, KETRUN_FILENO(capture));
  int code = pid > 0 ? Platform::WaitForChild(pid, timeout_ms) : -2;
  // After a timeout the child is killed and waited for before its output is read; -1 is still
  // returned.
  if (code == -1 && pid > 0) {
    Platform::KillChild(pid);
    Platform::WaitForChild(pid, -1);
  }
  output.clear();
  std::rewind(capture);
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), capture)) > 0) output.append(chunk, n);
  std::fclose(capture);
  return code;
}

}  // namespace Ketrun::Testing
