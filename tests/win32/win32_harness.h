/*
 * Locates the helper program, the worker and source-tree files for the Windows suites.
 */
#pragma once

#include <string>
#include <vector>

#include "host_harness.h"
#include "platform/message_queue.h"

namespace Ketrun::Testing {

std::string ChildPath();   // tests/win32_test_child.exe
std::string WorkerPath();  // bin/ketrun-worker.exe
std::string SourcePath(const std::string& relative);

}  // namespace Ketrun::Testing
