#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/process.h"

namespace Ketrun::Platform {
namespace {

TEST(Process, UnknownProcessesCannotBeOpened) {
  EXPECT_EQ(OpenProcessForWait(-1), kNoProcess);
  EXPECT_EQ(OpenProcessForWait(0), kNoProcess);
  EXPECT_EQ(OpenProcessForWait(0x7FFFFFF0), kNoProcess);
}

TEST(Process, EndOfAChildIsSeenWithoutWaiting) {
  const ProcessHandle self = OpenProcessForWait(CurrentProcessId());
  ASSERT_NE(self, kNoProcess);
  EXPECT_FALSE(HasProcessEnded(self));
  CloseProcess(self);

  const int32_t child = SpawnProcess("/bin/sh", {"-c", "exit 3"});
  ASSERT_GT(child, 0);
  const ProcessHandle handle = OpenProcessForWait(child);
  ASSERT_NE(handle, kNoProcess);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!HasProcessEnded(handle) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(HasProcessEnded(handle));  // ended, not yet reaped
  EXPECT_EQ(WaitForChild(child, 1000), 3);
  CloseProcess(handle);
}

TEST(Process, WaitForChildTimesOutAndKillEnds) {
  const int32_t child = SpawnProcess("/bin/sleep", {"30"});
  ASSERT_GT(child, 0);
  EXPECT_EQ(WaitForChild(child, 50), -1);
  KillChild(child);
  EXPECT_EQ(WaitForChild(child, 5000), 128 + 9);
}

}  // namespace
}  // namespace Ketrun::Platform
