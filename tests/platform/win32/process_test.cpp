// What only the Windows backend of platform/process.h does: exit codes keep
// all 32 bits (Linux keeps 8), and a failed open leaves the system's error
// code.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "platform/process.h"
#include "platform_harness.h"

namespace Ketrun::Platform {
namespace {

TEST(Win32Process, ExitCodesHaveAll32Bits) {
  for (const std::string code : {"300", "3221225477"}) {  // the last: 0xC0000005
    const int32_t child = SpawnProcess(Testing::ChildPath(), {"exit", code});
    ASSERT_GT(child, 0) << code;
    EXPECT_EQ(static_cast<uint32_t>(WaitForChild(child, 10000)), std::stoul(code));
  }
}

TEST(Win32Process, UnknownProcessesLeaveTheSystemsErrorCode) {
  for (int32_t pid : {-1, 0, 0x7FFFFFF0}) {
    EXPECT_FALSE(OpenProcessForWait(pid)) << pid;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << pid;
  }
}

}  // namespace
}  // namespace Ketrun::Platform
