/*
 * Runs one CLI process to its end with standard input from a file, standard output in a temporary
 * file and standard error in another or on a pseudo-terminal. The parent polls in steps of about
 * 10 ms, draining the terminal as it goes, kills the process once the deadline has passed, and
 * gathers the temporary files only after the process has been reaped. A separate helper reads
 * /proc to find the children of a process that have not ended.
 */
#include "cli_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "worker_harness.h"

namespace Ketrun::Testing {

namespace {

// Closes the file as well, so each stream can be read only once. The rewind is needed because the
// child wrote through the same open file and left the shared offset at its end.
std::string ReadAll(FILE* file) {
  std::string text;
  std::rewind(file);
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0) text.append(chunk, n);
  std::fclose(file);
  return text;
}

}  // namespace

CliRun RunCli(const std::vector<std::string>& args, const CliStreams& streams, int timeout_ms) {
  CliRun run;
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  int terminal = -1, terminal_side = -1;
  if (streams.stderr_on_terminal &&
      openpty(&terminal, &terminal_side, nullptr, nullptr, nullptr) != 0) {
    return run;
  }
  const std::string path = CliPath();
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(streams.stdin_path.c_str(), O_RDONLY);
    dup2(in, STDIN_FILENO);
    dup2(fileno(out), STDOUT_FILENO);
    dup2(terminal_side >= 0 ? terminal_side : fileno(err), STDERR_FILENO);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  // With the parent's copy closed, the last read loop gets an error instead of blocking once no
  // process holds the terminal side.
  if (terminal_side >= 0) close(terminal_side);
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string seen;
  int status = 0;
  for (;;) {
    if (terminal >= 0) {
      // The terminal is read while the CLI runs, so that it never blocks on it.
      pollfd pfd{terminal, POLLIN, 0};
      if (poll(&pfd, 1, 10) == 1 && (pfd.revents & POLLIN)) {
        char chunk[4096];
        const ssize_t n = read(terminal, chunk, sizeof(chunk));
        if (n > 0) seen.append(chunk, static_cast<size_t>(n));
      }
    } else {
      usleep(10000);
    }
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      // Marks the kill, which would otherwise come out as 128 + 9 = 137, like a signal from
      // elsewhere.
      status = -1;
      break;
    }
  }
  if (terminal >= 0) {
    char chunk[4096];
    ssize_t n;
    while ((n = read(terminal, chunk, sizeof(chunk))) > 0)
      seen.append(chunk, static_cast<size_t>(n));
    close(terminal);
  }
  run.status = status == -1 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadAll(out);
  run.err = terminal >= 0 ? seen : ReadAll(err);
  if (terminal >= 0) std::fclose(err);
  return run;
}

std::vector<int> ChildrenOf(int parent) {
  std::vector<int> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // A process can end between the listing and this read; it is then passed over.
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...; comm may hold blanks and parentheses.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    // For "12 (a) b) S 7" the last parenthesis leaves " S 7", so the state is S and the parent is
    // 7.
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    int ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent && state != "Z") children.push_back(std::stoi(name));
  }
  return children;
}

}  // namespace Ketrun::Testing
