#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/message_queue.h"

// What every suite that plays the host needs, on every system.
namespace Ketrun::Testing {

// The result document of a request without an image or without text.
extern const char* const kEmptyResultDocument;

// True when no message reaches this thread within `ms`.
bool NothingArrives(int ms);

// The next message of `number` that reaches this thread within `timeout_ms`.
bool AwaitMessage(uint32_t number, int timeout_ms, Platform::Message& message);

// A path of the build or source tree as this system takes it: on Windows
// with backslashes, and under wine with the Unix root as drive Z:.
std::string NativePath(const std::string& path);

std::vector<unsigned char> ReadBytes(const std::string& path);

// Runs `path` with `args`, waits for it (at most `timeout_ms`) and returns its
// exit code; -1 when it did not end in time (it is then killed), -2 when it
// could not be started. Its standard output is captured in `output`.
int RunCaptured(const std::string& path, const std::vector<std::string>& args, std::string& output,
                int timeout_ms = 20000);

}  // namespace Ketrun::Testing
