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

bool AwaitMessage(uint32_t number, int timeout_ms, Platform::Message& message) {
  while (Platform::WaitForMessage(message, timeout_ms, Platform::kNoProcess) ==
         Platform::WaitResult::kMessage) {
    if (message.number == number) return true;
  }
  return false;
}

}  // namespace Ketrun::Testing
