#pragma once

#include <string>
#include <vector>

// Runs ketrun-ocr as a user's shell would, with its standard streams under
// the test's control (Linux).
namespace Ketrun::Testing {

struct CliRun {
  int status = -1;  // exit status; 128 + signal; -1 when it had to be killed
  std::string out;  // standard output
  std::string err;  // standard error (or what the terminal received)
};

struct CliStreams {
  std::string stdin_path = "/dev/null";
  bool stderr_on_terminal = false;  // standard error on a pseudo-terminal
};

// The CLI with `args`, waited for at most `timeout_ms`.
CliRun RunCli(const std::vector<std::string>& args, const CliStreams& streams = {},
              int timeout_ms = 60000);

// Process ids of the running children of `parent`.
std::vector<int> ChildrenOf(int parent);

}  // namespace Ketrun::Testing
