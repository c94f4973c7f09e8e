#include "worker_harness.h"

#include <stdio.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "platform/message_queue.h"
#include "platform/process.h"

namespace Ketrun::Testing {

const char* const kEmptyResultDocument =
    "{\n"
    "\t\"errorCode\" : 2,\n"
    "\t\"errorMessage\" : \"Empty result\",\n"
    "\t\"result\" : null\n"
    "}\n";

std::string WorkerPath() { return std::string(KETRUN_BIN_DIR) + "/ketrun-worker"; }
std::string CliPath() { return std::string(KETRUN_BIN_DIR) + "/ketrun-ocr"; }
std::string SamplePath() { return std::string(KETRUN_SOURCE_DIR) + "/samples/sample.png"; }

WorkerOptions Options(std::vector<std::string> flags, uint32_t buffer_size) {
  WorkerOptions options;
  options.worker_path = WorkerPath();
  options.worker_flags = std::move(flags);
  options.buffer_size = buffer_size;
  options.start_timeout_ms = 5000;
  options.request_timeout_ms = 10000;
  return options;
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

int RunCaptured(const std::string& path, const std::vector<std::string>& args, std::string& output,
                int timeout_ms) {
  FILE* capture = tmpfile();
  const int32_t pid = Platform::SpawnProcess(path, args, fileno(capture));
  int status = pid > 0 ? Platform::WaitForChild(pid, timeout_ms) : -1;
  if (status < 0 && pid > 0) {
    Platform::KillChild(pid);
    Platform::WaitForChild(pid, -1);
  }
  output.clear();
  rewind(capture);
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), capture)) > 0) output.append(chunk, n);
  fclose(capture);
  return status;
}

}  // namespace Ketrun::Testing
