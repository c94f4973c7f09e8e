#pragma once

#include <string>
#include <vector>

#include "client/worker_client.h"

namespace Ketrun::Testing {

std::string WorkerPath();
std::string CliPath();
std::string SamplePath();

// Client options for the worker under test, with `flags` passed through.
WorkerOptions Options(std::vector<std::string> flags = {}, uint32_t buffer_size = 1 << 20);

// True when no message reaches this thread within `ms`.
bool NothingArrives(int ms);

std::vector<unsigned char> ReadBytes(const std::string& path);

// Runs `path` with `args`, waits for it (at most `timeout_ms`) and returns its
// exit status; its standard output is captured in `output`.
int RunCaptured(const std::string& path, const std::vector<std::string>& args, std::string& output,
                int timeout_ms = 20000);

// The result document of a request without an image.
extern const char* const kEmptyResultDocument;

}  // namespace Ketrun::Testing
