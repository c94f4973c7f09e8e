// ketrun-soak: many requests through the real protocol, watching the worker's
// memory and the latency of each request.
//
//   ketrun-soak [--requests=N] [--image=PNG] [--seed=S] [worker flags]
//
// One worker (ketrun-worker next to this program, bundled models unless the
// worker flags say otherwise) serves N requests (default 10000) drawn at
// random from a mix made of one screenshot (default samples/sample.png):
// crops of it at many sizes as PNG and JPEG, the whole image, a blank page,
// bytes that are no image and requests without bytes. Request 100, every
// 1000th and the last are the whole image: what the worker holds between
// requests depends on the last one (the inference buffers fit its size), so
// its resident memory (VmRSS) is read after the same request each time, 0.2 s
// after its reply.
// Prints those readings, the change from request 100 to the end and from
// request 1000 (once the inference runtime's buffers have grown to the
// mix's sizes) to the end, the peak (VmHWM), and the median and 99th
// percentile request time. Exit status 1 when the worker fails.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "client/worker_client.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long after a probe's reply its memory is read.
constexpr auto kSettle = std::chrono::milliseconds(200);

// A "Vm...:" field of the process's status, in kB.
long StatusKb(int32_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

long ResidentKb(int32_t pid) { return StatusKb(pid, "VmRSS"); }

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

// The request mix: encoded images and other request bytes.
std::vector<std::vector<unsigned char>> MakeMix(const cv::Mat& page, std::mt19937& random) {
  std::vector<std::vector<unsigned char>> mix;
  std::vector<unsigned char> bytes;
  cv::imencode(".png", page, bytes);
  mix.push_back(bytes);
  for (int i = 0; i < 60; ++i) {
    const int width = std::uniform_int_distribution<int>(48, page.cols)(random);
    const int height = std::uniform_int_distribution<int>(24, page.rows)(random);
    const int x = std::uniform_int_distribution<int>(0, page.cols - width)(random);
    const int y = std::uniform_int_distribution<int>(0, page.rows - height)(random);
    cv::imencode(i % 2 ? ".jpg" : ".png", page(cv::Rect(x, y, width, height)), bytes);
    mix.push_back(bytes);
  }
  cv::imencode(".png", cv::Mat(120, 200, CV_8UC3, cv::Scalar(255, 255, 255)), bytes);
  mix.push_back(bytes);
  mix.emplace_back(3000, static_cast<unsigned char>(0xA7));  // no image
  mix.emplace_back();                                        // no bytes
  return mix;
}

}  // namespace

int main(int argc, char** argv) {
  int requests = 10000;
  unsigned seed = 1;
  std::string image = std::string(KETRUN_SOURCE_DIR) + "/samples/sample.png";
  Ketrun::WorkerOptions options;
  options.buffer_size = 16u << 20;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--requests=", 0) == 0) {
      requests = std::stoi(arg.substr(11));
    } else if (arg.rfind("--image=", 0) == 0) {
      image = arg.substr(8);
    } else if (arg.rfind("--seed=", 0) == 0) {
      seed = static_cast<unsigned>(std::stoul(arg.substr(7)));
    } else {
      options.worker_flags.push_back(arg);
    }
  }
  const cv::Mat page = cv::imread(image, cv::IMREAD_COLOR);
  if (page.empty() || requests < 100) {
    std::cerr << "ketrun-soak: cannot read " << image << " (or fewer than 100 requests)\n";
    return 2;
  }
  std::mt19937 random(seed);
  const auto mix = MakeMix(page, random);

  Ketrun::WorkerClient worker(options);
  if (!worker.Start()) {
    std::cerr << "ketrun-soak: " << worker.error() << "\n";
    return 1;
  }
  std::string threads = "2 (default)";
  for (const auto& flag : options.worker_flags) {
    if (flag.rfind("--cpu_threads=", 0) == 0) threads = flag.substr(14);
  }
  std::cout << "requests " << requests << ", mix of " << mix.size() << " requests from " << image
            << ", cpu_threads " << threads << "\n";

  std::vector<double> ms;
  ms.reserve(static_cast<size_t>(requests));
  long at_100 = 0, at_1000 = 0;
  std::uniform_int_distribution<size_t> pick(0, mix.size() - 1);
  for (int n = 1; n <= requests; ++n) {
    const bool probe = n == 100 || n % 1000 == 0 || n == requests;
    const auto& bytes = probe ? mix.front() : mix[pick(random)];
    std::string document;
    const auto start = Clock::now();
    if (!worker.Recognize(bytes, document)) {
      std::cerr << "ketrun-soak: request " << n << ": " << worker.error() << "\n";
      return 1;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    // The worker may still be tidying up after its reply.
    if (probe) std::this_thread::sleep_for(kSettle);
    if (n == 100) at_100 = ResidentKb(worker.worker_pid());
    if (n == 1000) at_1000 = ResidentKb(worker.worker_pid());
    if (probe) {
      std::cout << "after " << n << ": RSS " << ResidentKb(worker.worker_pid()) / 1024.0 << " MB\n"
                << std::flush;
    }
  }
  const long at_end = ResidentKb(worker.worker_pid());
  std::printf("RSS after request 100: %.1f MB, at the end: %.1f MB, change %+.1f %%\n",
              at_100 / 1024.0, at_end / 1024.0,
              100.0 * static_cast<double>(at_end - at_100) / static_cast<double>(at_100));
  if (at_1000 > 0) {
    std::printf("from request 1000 (%.1f MB) to the end: %+.1f %%\n", at_1000 / 1024.0,
                100.0 * static_cast<double>(at_end - at_1000) / static_cast<double>(at_1000));
  }
  std::printf("peak RSS %.1f MB\n", StatusKb(worker.worker_pid(), "VmHWM") / 1024.0);
  std::printf("request time: median %.1f ms, p99 %.1f ms (cpu_threads %s)\n", Percentile(ms, 0.5),
              Percentile(ms, 0.99), threads.c_str());
  return 0;
}
