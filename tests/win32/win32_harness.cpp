#include "win32_harness.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/process.h"

namespace Ketrun::Testing {

std::string WindowsPath(const std::string& path) {
  std::string out = path;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return !path.empty() && path.front() == '/' ? "Z:" + out : out;
}

std::string ChildPath() { return WindowsPath(std::string(KETRUN_BIN_DIR) + "/../tests/win32_test_child.exe"); }
std::string WorkerPath() { return WindowsPath(std::string(KETRUN_BIN_DIR) + "/ketrun-worker.exe"); }
std::string SourcePath(const std::string& relative) {
  return WindowsPath(std::string(KETRUN_SOURCE_DIR) + "/" + relative);
}

int RunCaptured(const std::string& path, const std::vector<std::string>& args, std::string& output,
                int timeout_ms) {
  FILE* capture = std::tmpfile();
  if (capture == nullptr) return -2;
  const int32_t pid = Platform::SpawnProcess(path, args, _fileno(capture));
  int code = pid > 0 ? Platform::WaitForChild(pid, timeout_ms) : -2;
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

bool AwaitMessage(uint32_t number, int timeout_ms, Platform::Message& message) {
  while (Platform::WaitForMessage(message, timeout_ms, Platform::kNoProcess) ==
         Platform::WaitResult::kMessage) {
    if (message.number == number) return true;
  }
  return false;
}

bool NothingArrives(int ms) {
  Platform::Message message;
  return Platform::WaitForMessage(message, ms, Platform::kNoProcess) ==
         Platform::WaitResult::kTimeout;
}

std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace Ketrun::Testing
