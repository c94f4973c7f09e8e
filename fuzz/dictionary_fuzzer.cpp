// The dictionary reader on arbitrary file contents: one entry per line, the
// bytes of the line without its line end; joined again with line feeds (and
// the carriage returns that ended lines) they give back the file.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "utility/dictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = memfd_create("ketrun-dictionary-fuzz", 0);
  if (fd < 0) std::abort();
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
    std::abort();
  const std::vector<std::string> entries =
      Ketrun::LoadDictionary("/proc/self/fd/" + std::to_string(fd));

  const std::string file(reinterpret_cast<const char*>(data), size);
  std::string rebuilt;
  size_t at = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    rebuilt += entries[i];
    at += entries[i].size();
    // The line end that followed the entry in the file: CRLF or LF (or none, at the end).
    if (at < size && file[at] == '\r' && at + 1 < size && file[at + 1] == '\n') {
      rebuilt += "\r\n";
      at += 2;
    } else if (at < size && file[at] == '\n') {
      rebuilt += "\n";
      at += 1;
    }
  }
  if (rebuilt != file) std::abort();
  return 0;
}
