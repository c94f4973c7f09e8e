// The contract of platform/process.h.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <utility>

#include "host_harness.h"
#include "platform/process.h"
#include "platform_harness.h"

namespace Ketrun::Platform {
namespace {

using Testing::ChildPath;

// Polls every 5 ms until the process has ended or the limit is over, without collecting the child,
// so its exit code is left for WaitForChild.
bool EndsWithin(const ProcessHandle& handle, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!HasProcessEnded(handle) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Asked once more, so that an end during the last sleep still counts.
  return HasProcessEnded(handle);
}

TEST(Process, UnknownProcessesCannotBeOpenedAndEmptyHandlesNeverEnd) {
  // 0x7FFFFFF0 is 2147483632, close to the largest int32_t and far above the ids Linux gives out.
  for (int32_t pid : {-1, 0, 0x7FFFFFF0}) EXPECT_FALSE(OpenProcessForWait(pid)) << pid;
  EXPECT_FALSE(HasProcessEnded(ProcessHandle()));
  const ProcessHandle self = OpenProcessForWait(CurrentProcessId());
  ASSERT_TRUE(self);
  EXPECT_FALSE(HasProcessEnded(self));
}

TEST(Process, EndOfAChildIsSeenWithoutWaitingAndItsExitCodeRead) {
  // 200 does not fit a signed byte: a code narrowed to one would come back as -56.
  for (int code : {0, 3, 200}) {
    const int32_t child = SpawnProcess(ChildPath(), {"exit", std::to_string(code)});
    ASSERT_GT(child, 0) << code;
    const ProcessHandle handle = OpenProcessForWait(child);
    ASSERT_TRUE(handle);
    EXPECT_TRUE(EndsWithin(handle, std::chrono::seconds(10))) << "ended, not yet reaped: " << code;
    // The code can still be read after the handle has shown the end: looking does not use it up.
    EXPECT_EQ(WaitForChild(child, 1000), code);
  }
}

TEST(Process, MovingAHandleKeepsWatchingTheSameProcess) {
  const int32_t child = SpawnProcess(ChildPath(), {"sleep", "100"});
  ASSERT_GT(child, 0);
  ProcessHandle first = OpenProcessForWait(child);
  ASSERT_TRUE(first);
  ProcessHandle second = std::move(first);
  EXPECT_FALSE(first);
  ASSERT_TRUE(second);
  ProcessHandle third;
  // Move assignment into an empty handle, where second was made by move construction; both must
  // pass the watch on.
  third = std::move(second);
  EXPECT_FALSE(second);
  EXPECT_TRUE(EndsWithin(third, std::chrono::seconds(10)));
  EXPECT_FALSE(HasProcessEnded(first)) << "an empty handle never ends";
  EXPECT_EQ(WaitForChild(child, 1000), 0);
}

TEST(Process, WaitForChildTimesOutAndKillEnds) {
  const int32_t child = SpawnProcess(ChildPath(), {"sleep", "30000"});
  ASSERT_GT(child, 0);
  // -1 is the timeout, and the child is left running, so it can still be killed and waited for
  // below.
  EXPECT_EQ(WaitForChild(child, 50), -1);
  KillChild(child);
  EXPECT_EQ(WaitForChild(child, 5000), kKilledExitCode);
}

TEST(Process, ChildsOutputAndWorkingDirectoryAreTheHostsChoice) {
  // Canonical, as a process names its working directory (and wine's
  // filesystem::equivalent tells no two directories apart).
  const std::filesystem::path directory =
      std::filesystem::canonical(std::filesystem::temp_directory_path());
  FILE* capture = std::tmpfile();
  ASSERT_NE(capture, nullptr);
#ifdef _WIN32
  const int fd = _fileno(capture);
#else
  const int fd = fileno(capture);
#endif
  const int32_t child = SpawnProcess(ChildPath(), {"cwd"}, fd, nullptr, directory.string());
  ASSERT_GT(child, 0);
  // Waiting for the exit first means that all the child printed is in the file before it is read.
  EXPECT_EQ(WaitForChild(child, 10000), 0);
  // The file position may stand after the child's output, so reading starts again from the front.
  std::rewind(capture);
  char printed[4096] = {};
  const size_t length = std::fread(printed, 1, sizeof(printed) - 1, capture);
  std::fclose(capture);
  ASSERT_GT(length, 0u);
  // The bytes are compared as they came, so the child must print the path without a line end.
  EXPECT_EQ(std::filesystem::path(std::string(printed, length)), directory);

  const std::string missing = (directory / "ketrun-no-such-directory").string();
  // A missing directory or program is reported by SpawnProcess itself as -1, not by a child that
  // starts and then fails.
  EXPECT_EQ(SpawnProcess(ChildPath(), {"cwd"}, -1, nullptr, missing), -1);
  EXPECT_EQ(SpawnProcess(ChildPath() + "-missing", {"exit", "0"}), -1);
}

}  // namespace
}  // namespace Ketrun::Platform
