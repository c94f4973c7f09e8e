// What only the Windows backend of platform/shared_memory.h does: a buffer is
// a named section of the kernel's object namespace, whose name may carry a
// "Local\" or "Global\" prefix, and the system's error codes that a host
// sees after a failure.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "platform/process.h"
#include "platform/shared_memory.h"

namespace Ketrun::Platform {
namespace {

TEST(Win32SharedMemory, LocalNamesWork) {
  const std::string name = "Local\\ketrun-win32-test-" + std::to_string(CurrentProcessId());
  EXPECT_TRUE(IsValidSharedBufferName(name));
  const SharedMapping host = CreateSharedMapping(name, 100);
  ASSERT_TRUE(host);
  EXPECT_FALSE(CreateSharedMapping(name, 100)) << "never reused";
  const SharedMapping worker = OpenSharedMapping(name);
  ASSERT_TRUE(worker);
  const SharedView host_view = MapSharedView(host, 100);
  const SharedView worker_view = MapSharedView(worker, 100);
  ASSERT_TRUE(host_view);
  ASSERT_TRUE(worker_view);
  std::memcpy(host_view.data(), "request", 7);
  EXPECT_EQ(std::memcmp(worker_view.data(), "request", 7), 0);
}

TEST(Win32SharedMemory, FailuresLeaveTheSystemsErrorCode) {
  const std::string name = "ketrun-win32-error-test-" + std::to_string(CurrentProcessId());
  EXPECT_FALSE(OpenSharedMapping(name));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  const SharedMapping host = CreateSharedMapping(name, 64 * 1024);
  ASSERT_TRUE(host);
  EXPECT_FALSE(MapSharedView(host, 1 << 20));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

}  // namespace
}  // namespace Ketrun::Platform
