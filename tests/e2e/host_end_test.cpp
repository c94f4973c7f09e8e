// The worker ends with exit code 0 once its host has ended. The host is a
// program of its own (test_host.cpp) that starts a worker and ends at once.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/prctl.h>
#endif

#include <chrono>
#include <cstdlib>

#include "platform/process.h"
#include "worker_harness.h"

namespace Ketrun::Testing {
namespace {

using Clock = std::chrono::steady_clock;

// One host check period of 1.5 s and the worker's end; under wine also the
// start of a process.
#ifdef _WIN32
constexpr auto kOutlivesAtMost = std::chrono::milliseconds(3000);
#else
constexpr auto kOutlivesAtMost = std::chrono::milliseconds(2500);
#endif

// Starts a host that starts a worker, optionally posts it a request, and
// ends at once. Returns the worker's exit code and how long it outlived its
// host.
int RunHostThatEnds(bool mid_request, Clock::duration& outlived) {
#ifndef _WIN32
  // The orphaned worker becomes this process's child, whose end it can reap
  // (Windows waits for any process).
  prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
  std::vector<std::string> args = {WorkerPath(), mid_request ? SamplePath() : "-"};
  for (const std::string& flag : TestModelFlags()) args.push_back(flag);
  std::string output;
  const int host_code = RunCaptured(NativePath(KETRUN_TEST_HOST), args, output);
  const auto host_end = Clock::now();
  if (host_code != 0) return -100 - host_code;
  const int32_t worker_pid = std::atoi(output.c_str());
  if (worker_pid <= 0) return -99;
  const int code = Platform::WaitForChild(worker_pid, 10000);
  outlived = Clock::now() - host_end;
  if (code < 0) {
    Platform::KillChild(worker_pid);
    Platform::WaitForChild(worker_pid, -1);
  }
  return code;
}

TEST(HostEnd, IdleWorkerEndsWithZeroWithinOneCheckPeriod) {
  Clock::duration outlived{};
  EXPECT_EQ(RunHostThatEnds(false, outlived), 0);
  EXPECT_LT(outlived, kOutlivesAtMost);
}

TEST(HostEnd, WorkerServingARequestEndsWithZeroAfterIt) {
  Clock::duration outlived{};
  EXPECT_EQ(RunHostThatEnds(true, outlived), 0);
  EXPECT_LT(outlived, kOutlivesAtMost);
}

}  // namespace
}  // namespace Ketrun::Testing
