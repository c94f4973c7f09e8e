// The worker ends with exit code 0 once its host has ended. The host here is
// a child of the test, which adopts the orphaned worker to see its exit code.

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "platform/process.h"
#include "protocol/messages.h"
#include "worker_harness.h"

namespace Ketrun::Testing {
namespace {

using Clock = std::chrono::steady_clock;

// Starts a host process that starts a worker, optionally posts it a request,
// and ends at once. Returns the worker's exit code and how long it outlived
// its host.
int RunHostThatEnds(bool mid_request, Clock::duration& outlived) {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -100;
  const pid_t host = fork();
  if (host == 0) {
    close(pipe_fds[0]);
    auto* worker = new WorkerClient(Options());  // never destroyed: the host just ends
    int32_t pid = worker->Start() ? worker->worker_pid() : -1;
    if (mid_request) {
      const std::vector<unsigned char> image = ReadBytes(SamplePath());
      worker->Write(image.data(), image.size());
      worker->Post(OcrRequestMessage, image.size());
    }
    (void)!write(pipe_fds[1], &pid, sizeof(pid));
    _exit(0);
  }
  close(pipe_fds[1]);
  int32_t worker_pid = -1;
  const bool got = read(pipe_fds[0], &worker_pid, sizeof(worker_pid)) == sizeof(worker_pid);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(host, &status, 0);
  const auto host_end = Clock::now();
  if (!got || worker_pid <= 0) return -101;
  const int code = Platform::WaitForChild(worker_pid, 5000);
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
  EXPECT_LT(outlived, std::chrono::milliseconds(2500));
}

TEST(HostEnd, WorkerServingARequestEndsWithZeroAfterIt) {
  Clock::duration outlived{};
  EXPECT_EQ(RunHostThatEnds(true, outlived), 0);
  EXPECT_LT(outlived, std::chrono::milliseconds(2500));
}

}  // namespace
}  // namespace Ketrun::Testing
