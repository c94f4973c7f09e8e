#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Processes: identity of the current process and thread, watching another
// process for its end, and (for hosts) starting and ending child processes.
namespace Ketrun::Platform {

// A handle on another process that can only tell whether it has ended.
// Move-only; the handle is closed when its owner is destroyed or assigned
// another. An empty handle (default-made, moved from, or a failed open) names
// no process and never ends.
class ProcessHandle {
 public:
  ProcessHandle() = default;
  ~ProcessHandle() { Close(native_); }
  ProcessHandle(ProcessHandle&& other) noexcept : native_(std::exchange(other.native_, kNone)) {}
  ProcessHandle& operator=(ProcessHandle&& other) noexcept {
    if (this != &other) {
      Close(native_);
      native_ = std::exchange(other.native_, kNone);
    }
    return *this;
  }
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;

  explicit operator bool() const { return native_ != kNone; }
  // The backend's handle (Linux: a pidfd; Windows: a HANDLE), owned by this.
  std::intptr_t native() const { return native_; }

 private:
  static constexpr std::intptr_t kNone = -1;
  explicit ProcessHandle(std::intptr_t native) : native_(native) {}
  static void Close(std::intptr_t native);  // nothing for kNone
  friend ProcessHandle OpenProcessForWait(int32_t pid);

  std::intptr_t native_ = kNone;
};

int32_t CurrentProcessId();
int32_t CurrentThreadId();

// Opens process `pid` for waiting only, without waiting. Empty when no such
// process exists (or it cannot be opened).
ProcessHandle OpenProcessForWait(int32_t pid);

// Zero-timeout check. A failed check counts as "still running"; an empty
// handle never ends.
bool HasProcessEnded(const ProcessHandle& process);

// Host side: starts `path` with `args` (argv[1..]); the child's standard
// output goes to `stdout_fd` (a C runtime file descriptor) when it is not -1.
// Returns the child's pid, or -1. `main_thread_id`, when given, receives the id
// of the child's main thread (on Linux the pid itself; on Windows its own id).
// The child starts in `working_directory` when it is not empty (-1 when that
// directory cannot be entered), else in the current one.
int32_t SpawnProcess(const std::string& path, const std::vector<std::string>& args,
                     int stdout_fd = -1, int32_t* main_thread_id = nullptr,
                     const std::string& working_directory = {});

// Host side: waits up to `timeout_ms` (-1: forever) for child `pid` to end and
// reaps it. Returns its exit code, 128 + signal when a signal ended it, or -1
// when it has not ended in time (it is then left running). On Windows the
// exit code is the full 32-bit one, and a process not started by
// SpawnProcess can be waited for too.
int WaitForChild(int32_t pid, int timeout_ms);

// Exit code of a child ended by KillChild (128 + SIGKILL on Linux; on Windows
// the code TerminateProcess is given).
constexpr int kKilledExitCode = 128 + 9;

// Host side: ends child `pid` at once.
void KillChild(int32_t pid);

}  // namespace Ketrun::Platform
