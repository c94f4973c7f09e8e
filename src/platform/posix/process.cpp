/*
 * Starts, watches and ends processes on Linux. A child from SpawnProcess is known by its pid and
 * reaped by WaitForChild, while a process that need not be a child is watched through a pidfd,
 * which OpenProcessForWait opens and HasProcessEnded polls. KillChild only sends the signal, so
 * the child still has to be collected with WaitForChild.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace Ketrun::Platform {

int32_t CurrentProcessId() { return static_cast<int32_t>(getpid()); }

int32_t CurrentThreadId() { return static_cast<int32_t>(gettid()); }

ProcessHandle OpenProcessForWait(int32_t pid) {
  if (pid <= 0) return {};
  // A pidfd refers to exactly this process, even if its pid is reused later.
  const long fd = syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0);
  if (fd < 0) return {};
  fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  return ProcessHandle(static_cast<std::intptr_t>(fd));
}

bool HasProcessEnded(const ProcessHandle& process) {
  if (!process) return false;
  pollfd pfd{static_cast<int>(process.native()), POLLIN, 0};
  // A pidfd polls readable once its process has terminated; the zero timeout keeps this check from
  // blocking.
  const int ready = poll(&pfd, 1, 0);
  return ready == 1 && (pfd.revents & POLLIN) != 0;
}

void ProcessHandle::Close(std::intptr_t native) {
  if (native != kNone) close(static_cast<int>(native));
}

int32_t SpawnProcess(const std::string& path, const std::vector<std::string>& args, int stdout_fd,
                     int32_t* main_thread_id, const std::string& working_directory) {
  // The pointers borrow the strings of path and args, which outlive the posix_spawn call.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
  if (!working_directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, working_directory.c_str());
  }
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  // On Linux the main thread's id equals the pid, so one number serves for both.
  if (main_thread_id != nullptr) *main_thread_id = static_cast<int32_t>(pid);
  return static_cast<int32_t>(pid);
}

int WaitForChild(int32_t pid, int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    // A negative timeout blocks here. Otherwise WNOHANG returns 0 while the child runs, and the
    // loop looks again every 5 ms until the deadline; a timeout of 0 looks once.
    const pid_t done = waitpid(pid, &status, timeout_ms < 0 ? 0 : WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      // A child killed by SIGKILL (9) gives 137, the shell's convention.
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return -1;
    }
    if (done < 0 && errno != EINTR) return -1;
    // Timing out leaves the child running and unreaped, so a later call can still collect it.
    if (timeout_ms >= 0 && Clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void KillChild(int32_t pid) {
  if (pid > 0) kill(static_cast<pid_t>(pid), SIGKILL);
}

}  // namespace Ketrun::Platform
