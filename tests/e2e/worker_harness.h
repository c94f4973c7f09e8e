#pragma once

#include <string>
#include <vector>

#include "client/worker_client.h"
#include "host_harness.h"

namespace Ketrun::Testing {

std::string WorkerPath();
std::string CliPath();
std::string SamplePath();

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
