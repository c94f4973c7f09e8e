#pragma once

#include <string>
#include <vector>

#include "platform/message_queue.h"

namespace Ketrun::Testing {

// A path of the build or source tree as a Windows path (under wine the Unix
// root is drive Z:).
std::string WindowsPath(const std::string& path);

std::string ChildPath();   // tests/win32_test_child.exe
std::string WorkerPath();  // bin/ketrun-worker.exe
std::string SourcePath(const std::string& relative);

// Runs `path` with `args` and returns its exit code (read with
// GetExitCodeProcess, all 32 bits), or -1 after `timeout_ms`; its standard
// output is captured in `output`.
int RunCaptured(const std::string& path, const std::vector<std::string>& args, std::string& output,
                int timeout_ms = 20000);

// The next message of `number` that reaches this thread within `timeout_ms`.
bool AwaitMessage(uint32_t number, int timeout_ms, Platform::Message& message);

// True when no message reaches this thread within `ms`.
bool NothingArrives(int ms);

std::vector<unsigned char> ReadBytes(const std::string& path);

}  // namespace Ketrun::Testing
