#pragma once

#include <string>
#include <vector>

#include "host_harness.h"
#include "platform/message_queue.h"

namespace Ketrun::Testing {

// A path of the build or source tree as a Windows path (under wine the Unix
// root is drive Z:).
std::string WindowsPath(const std::string& path);

std::string ChildPath();   // tests/win32_test_child.exe
std::string WorkerPath();  // bin/ketrun-worker.exe
std::string SourcePath(const std::string& relative);

// The next message of `number` that reaches this thread within `timeout_ms`.
bool AwaitMessage(uint32_t number, int timeout_ms, Platform::Message& message);

}  // namespace Ketrun::Testing
