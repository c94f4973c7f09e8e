/*
 * Learns the worker's command-line flags by running it with --helpxml and parsing what it prints.
 * ReadWorkerFlags collects the child's output through a pipe until it ends, then waits for the
 * child, and ParseFlagListing cuts the text into flag blocks. Within a block one cursor moves
 * forward through Element, so fields must be asked for in the order in which the listing has them.
 */
#include "cli/worker_flags.h"

#include <fcntl.h>
#include <stdio.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "platform/process.h"

namespace Ketrun::Cli {

namespace {

constexpr int kListingTimeoutMs = 10000;

// The text between <tag> and </tag> from `at` on, entities decoded; `at`
// moves past it. Empty when the tag is not there before `limit`.
std::string Element(const std::string& xml, const std::string& tag, size_t& at, size_t limit) {
  const std::string open = "<" + tag + ">", close = "</" + tag + ">";
  const size_t start = xml.find(open, at);
  // A tag found at or beyond limit belongs to a later flag. The cursor then stays put, so the next
  // field can still be found.
  if (start == std::string::npos || start >= limit) return "";
  const size_t end = xml.find(close, start);
  if (end == std::string::npos || end > limit) return "";
  at = end + close.size();
  const std::string raw = xml.substr(start + open.size(), end - start - open.size());
  std::string text;
  static const struct {
    const char* entity;
    char c;
  } kEntities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
  // A single pass decodes each entity once: &amp;lt; becomes &lt; and is not decoded again.
  for (size_t i = 0; i < raw.size();) {
    bool decoded = false;
    for (const auto& e : kEntities) {
      const std::string entity = e.entity;
      if (raw.compare(i, entity.size(), entity) == 0) {
        text += e.c;
        i += entity.size();
        decoded = true;
        break;
      }
    }
    if (!decoded) text += raw[i++];
  }
  return text;
}

// The flag library's own flags come from its own source files.
bool FromFlagLibrary(const std::string& file) {
  const size_t slash = file.find_last_of("/\\");
  const std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
  // Searching backwards from position 0 tests the prefix only: src/gflags_reporting.cc matches,
  // src/my_gflags.cc does not.
  return base.rfind("gflags", 0) == 0;
}

bool MakePipe(int fds[2]) {
#ifdef _WIN32
  return _pipe(fds, 1 << 16, _O_BINARY | _O_NOINHERIT) == 0;
#else
  // Without close-on-exec, another child could inherit the write end and keep the reader from
  // seeing the end of the output.
  return pipe2(fds, O_CLOEXEC) == 0;
#endif
}

}  // namespace

std::vector<WorkerFlag> ParseFlagListing(const std::string& xml) {
  std::vector<WorkerFlag> flags;
  size_t at = 0;
  for (;;) {
    const size_t start = xml.find("<flag>", at);
    if (start == std::string::npos) break;
    const size_t end = xml.find("</flag>", start);
    if (end == std::string::npos) break;
    size_t field = start;
    const std::string file = Element(xml, "file", field, end);
    WorkerFlag flag;
    flag.name = Element(xml, "name", field, end);
    flag.meaning = Element(xml, "meaning", field, end);
    flag.default_value = Element(xml, "default", field, end);
    Element(xml, "current", field, end);
    flag.type = Element(xml, "type", field, end);
    if (!flag.name.empty() && !FromFlagLibrary(file)) flags.push_back(flag);
    at = end;
  }
  return flags;
}

bool ReadWorkerFlags(const std::string& worker_path, std::vector<WorkerFlag>& flags,
                     std::string& error) {
  int fds[2];
  if (!MakePipe(fds)) {
    error = "cannot make a pipe";
    return false;
  }
  const int32_t pid = Platform::SpawnProcess(worker_path, {"--helpxml"}, fds[1]);
  // read() reports the end only when no write end is open, so this process must give up its own
  // before reading.
  close(fds[1]);
  std::string xml;
  if (pid > 0) {
    char chunk[4096];
    for (;;) {
      const auto n = read(fds[0], chunk, sizeof(chunk));
      if (n <= 0) break;
      xml.append(chunk, static_cast<size_t>(n));
    }
  }
  close(fds[0]);
  if (pid <= 0) {
    error = "cannot start " + worker_path;
    return false;
  }
  // The pipe is drained before this wait, since a child blocked on a full pipe could not exit. The
  // exit status is not judged: what was listed is used even if the child had to be killed, and
  // only a listing without flags counts as failure.
  if (Platform::WaitForChild(pid, kListingTimeoutMs) < 0) {
    Platform::KillChild(pid);
    Platform::WaitForChild(pid, -1);
  }
  flags = ParseFlagListing(xml);
  if (flags.empty()) {
    error = worker_path + " listed no flags";
    return false;
  }
  return true;
}

}  // namespace Ketrun::Cli
