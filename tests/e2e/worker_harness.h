#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/worker_client.h"
#include "host_harness.h"

namespace Ketrun::Testing {

#ifdef _WIN32
// Under wine a worker takes longer to start and to read.
constexpr int kStartTimeoutMs = 10000;
constexpr int kRequestTimeoutMs = 60000;
#else
constexpr int kStartTimeoutMs = 5000;
constexpr int kRequestTimeoutMs = 10000;
#endif

// The built programs and the sample, as paths this system takes.
std::string WorkerPath();
std::string CliPath();
std::string SamplePath();

// True when thread `tid` is the main thread of process `pid`. (Linux: a
// process's main thread has its pid as id; Windows: `tid` is a thread of
// `pid`, which is as much as the system tells.)
bool ThreadBelongsTo(int32_t tid, int32_t pid);

// Client options for the worker under test, running the tiny test models of
// tests/data/models, with `flags` passed through after them.
WorkerOptions Options(std::vector<std::string> flags = {}, uint32_t buffer_size = 1 << 20);

// The test models' flags.
std::vector<std::string> TestModelFlags();

// PNG bytes of a white image, in which the test models find nothing.
std::vector<unsigned char> BlankPng();

// PNG bytes of a page whose lines the test models read as "R GB" (upper, at
// x 40..160, y 20..40) and "B" (lower, x 150..180, y 90..110).
std::vector<unsigned char> TwoLinePng();

// PNG bytes of a page of `lines` copies of TwoLinePng's upper line, 40 pixels
// apart: a small file with a long result document.
std::vector<unsigned char> ManyLinePng(int lines);

}  // namespace Ketrun::Testing
