/*
 * Starts, waits for and kills Windows processes by pid, and checks through an owned handle whether
 * a process has ended. SpawnProcess stores each new process handle in a map guarded by a mutex;
 * WaitForChild and KillChild look there first and open the pid themselves when it has no entry. A
 * completed wait closes the stored handle and removes its entry, while a timeout or a kill leaves
 * both in place. A killed child therefore still needs a WaitForChild call to release its handle.
 */
#include "platform/process.h"

#include <io.h>
#include <windows.h>

#include <map>
#include <mutex>

namespace Ketrun::Platform {

namespace {

// Children started by SpawnProcess, by pid. Their process handles stay open
// until they are reaped, so that the pid is not reused meanwhile and the exit
// code can be read.
std::mutex children_mutex;
std::map<int32_t, HANDLE> children;

// The handle is only lent: the map keeps owning it, so a caller that closes it must also erase the
// entry. Null means the pid was not started here or has already been reaped.
HANDLE ChildHandle(int32_t pid) {
  std::lock_guard<std::mutex> lock(children_mutex);
  const auto it = children.find(pid);
  return it == children.end() ? nullptr : it->second;
}

// One argument quoted so that the C runtime's command-line parser gives it
// back unchanged.
void AppendQuoted(std::string& line, const std::string& arg) {
  // An empty argument must take the quoted path, since without quotes it would vanish from the
  // command line.
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
    line += arg;
    return;
  }
  line += '"';
  // Backslashes are held back until the next character is known, because the parser reads them
  // literally unless a quote follows.
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Before a quote, each pending backslash is doubled and one more escapes the quote itself: one
    // backslash and a quote become three backslashes and a quote.
    if (c == '"') line.append(2 * backslashes + 1, '\\');
    else line.append(backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  // The closing quote comes next, so trailing backslashes are doubled; otherwise the last one
  // would escape that quote and the argument would run on.
  line.append(2 * backslashes, '\\');
  line += '"';
}

// Duplicates a handle within this process with inheritance switched on, leaving the original's own
// setting alone. The caller closes the copy; null means there was nothing to copy or duplication
// failed.
HANDLE InheritableCopy(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

}  // namespace

int32_t CurrentProcessId() { return static_cast<int32_t>(GetCurrentProcessId()); }

int32_t CurrentThreadId() { return static_cast<int32_t>(GetCurrentThreadId()); }

ProcessHandle OpenProcessForWait(int32_t pid) {
  // Only the right to wait; the handle is not inherited by children.
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return {};
  return ProcessHandle(reinterpret_cast<std::intptr_t>(process));
}

bool HasProcessEnded(const ProcessHandle& process) {
  if (!process) return false;
  return WaitForSingleObject(reinterpret_cast<HANDLE>(process.native()), 0) == WAIT_OBJECT_0;
}

void ProcessHandle::Close(std::intptr_t native) {
  if (native != kNone) CloseHandle(reinterpret_cast<HANDLE>(native));
}

int32_t SpawnProcess(const std::string& path, const std::vector<std::string>& args, int stdout_fd,
                     int32_t* main_thread_id, const std::string& working_directory) {
  std::string line;
  // The path goes first as argv[0], so that `args` begins at argv[1] in the child.
  AppendQuoted(line, path);
  for (const auto& arg : args) {
    line += ' ';
    AppendQuoted(line, arg);
  }

  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  HANDLE inherited[3] = {};
  const bool redirect = stdout_fd >= 0;
  if (redirect) {
    // STARTF_USESTDHANDLES sets all three standard handles together, so input and error are passed
    // on along with the redirected output.
    inherited[0] = InheritableCopy(GetStdHandle(STD_INPUT_HANDLE));
    inherited[1] = InheritableCopy(reinterpret_cast<HANDLE>(_get_osfhandle(stdout_fd)));
    inherited[2] = InheritableCopy(GetStdHandle(STD_ERROR_HANDLE));
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inherited[0];
    startup.hStdOutput = inherited[1];
    startup.hStdError = inherited[2];
  }
  PROCESS_INFORMATION info{};
  const BOOL started = CreateProcessA(
      path.c_str(), line.data(), nullptr, nullptr, redirect ? TRUE : FALSE, 0, nullptr,
      working_directory.empty() ? nullptr : working_directory.c_str(), &startup, &info);
  // A started child holds its own inherited handles by now. If these copies stayed open, a pipe
  // given as output would not reach its end for the reader when the child exits.
  for (HANDLE handle : inherited) {
    if (handle != nullptr) CloseHandle(handle);
  }
  if (!started) return -1;
  CloseHandle(info.hThread);
  const auto pid = static_cast<int32_t>(info.dwProcessId);
  if (main_thread_id != nullptr) *main_thread_id = static_cast<int32_t>(info.dwThreadId);
  std::lock_guard<std::mutex> lock(children_mutex);
  children[pid] = info.hProcess;
  return pid;
}

int WaitForChild(int32_t pid, int timeout_ms) {
  HANDLE process = ChildHandle(pid);
  bool own = false;
  if (process == nullptr) {
    // Not started here (for instance by a host that has ended since).
    process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                          static_cast<DWORD>(pid));
    if (process == nullptr) return -1;
    own = true;
  }
  const DWORD waited =
      WaitForSingleObject(process, timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms));
  if (waited != WAIT_OBJECT_0) {
    // A handle from the map stays open after a timeout, so that the child can be waited for again.
    if (own) CloseHandle(process);
    return -1;
  }
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  if (!own) {
    std::lock_guard<std::mutex> lock(children_mutex);
    children.erase(pid);
  }
  // A code with the top bit set comes back negative: 0xC0000005 becomes -1073741819.
  return static_cast<int>(code);
}

void KillChild(int32_t pid) {
  HANDLE process = ChildHandle(pid);
  if (process != nullptr) {
    // Termination is only requested here and may finish after the call returns; WaitForChild tells
    // when the process is gone.
    TerminateProcess(process, kKilledExitCode);
    return;
  }
  process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
  if (process != nullptr) {
    TerminateProcess(process, kKilledExitCode);
    CloseHandle(process);
  }
}

}  // namespace Ketrun::Platform
