/*
 * Appends fixed or given relative paths to KETRUN_BIN_DIR or KETRUN_SOURCE_DIR and returns each
 * result through NativePath.
 */
#include "win32_harness.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/process.h"

namespace Ketrun::Testing {

// The helper is in tests, beside the bin directory, hence the step up.
std::string ChildPath() { return NativePath(std::string(KETRUN_BIN_DIR) + "/../tests/win32_test_child.exe"); }
std::string WorkerPath() { return NativePath(std::string(KETRUN_BIN_DIR) + "/ketrun-worker.exe"); }
std::string SourcePath(const std::string& relative) {
  return NativePath(std::string(KETRUN_SOURCE_DIR) + "/" + relative);
}

}  // namespace Ketrun::Testing
