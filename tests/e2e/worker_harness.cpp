/*
 * Gives the end-to-end tests their fixtures: paths to the built programs, pictures drawn in
 * memory, and client options for a worker. The paths start from the compile-time macros
 * KETRUN_BIN_DIR and KETRUN_SOURCE_DIR. Options draws on WorkerPath and TestModelFlags, so a test
 * can hand its result straight to a WorkerClient. No state is kept between calls.
 */
#include "worker_harness.h"

#include <fstream>
#include <iterator>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#ifdef _WIN32
#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>
#endif

#include "platform/process.h"

namespace Ketrun::Testing {

namespace {

#ifdef _WIN32
constexpr const char* kExeSuffix = ".exe";
#else
constexpr const char* kExeSuffix = "";
#endif

}  // namespace

std::string WorkerPath() {
  return NativePath(std::string(KETRUN_BIN_DIR) + "/ketrun-worker" + kExeSuffix);
}
std::string CliPath() {
  return NativePath(std::string(KETRUN_BIN_DIR) + "/ketrun-ocr" + kExeSuffix);
}
std::string SamplePath() {
  return NativePath(std::string(KETRUN_SOURCE_DIR) + "/samples/sample.png");
}

std::vector<std::string> TestModelFlags() {
  const std::string models = std::string(KETRUN_SOURCE_DIR) + "/tests/data/models";
  return {"--det_model_dir=" + NativePath(models + "/det"),
          "--rec_model_dir=" + NativePath(models + "/rec"),
          "--cls_model_dir=" + NativePath(models + "/cls"),
          "--char_list_file=" + NativePath(models + "/keys.txt"), "--cpu_threads=1"};
}

std::vector<unsigned char> BlankPng() {
  std::vector<unsigned char> png;
  cv::imencode(".png", cv::Mat(96, 160, CV_8UC3, cv::Scalar(255, 255, 255)), png);
  return png;
}

std::vector<unsigned char> TwoLinePng() {
  cv::Mat page(160, 320, CV_8UC3, cv::Scalar(255, 255, 255));
  // OpenCV orders channels blue, green, red, so these are red, black, green and blue: the "R", the
  // space, "G" and "B" of the upper line.
  const cv::Scalar colours[] = {{0, 0, 255}, {0, 0, 0}, {0, 255, 0}, {255, 0, 0}};
  // The blocks touch: they start at x 40, 70, 100 and 130, and the last ends at 160.
  for (int i = 0; i < 4; ++i)
    cv::rectangle(page, cv::Rect(40 + 30 * i, 20, 30, 20), colours[i], cv::FILLED);
  cv::rectangle(page, cv::Rect(150, 90, 30, 20), colours[3], cv::FILLED);
  std::vector<unsigned char> png;
  cv::imencode(".png", page, png);
  return png;
}

std::vector<unsigned char> ManyLinePng(int lines) {
  // Three lines give a height of 140: the last bar covers y 100 to 120, which leaves a 20 pixel
  // margin below as above.
  cv::Mat page(40 * lines + 20, 320, CV_8UC3, cv::Scalar(255, 255, 255));
  const cv::Scalar colours[] = {{0, 0, 255}, {0, 0, 0}, {0, 255, 0}, {255, 0, 0}};
  for (int line = 0; line < lines; ++line) {
    for (int i = 0; i < 4; ++i) {
      cv::rectangle(page, cv::Rect(40 + 30 * i, 20 + 40 * line, 30, 20), colours[i], cv::FILLED);
    }
  }
  std::vector<unsigned char> png;
  // PNG is lossless, so the highest compression level shrinks the file without changing a pixel.
  cv::imencode(".png", page, png, {cv::IMWRITE_PNG_COMPRESSION, 9});
  return png;
}

bool ThreadBelongsTo(int32_t tid, int32_t pid) {
#ifdef _WIN32
  // A thread snapshot covers the whole system whatever process id is passed, hence the owner check
  // in the loop.
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  THREADENTRY32 entry{};
  // Thread32First fails unless dwSize is set beforehand.
  entry.dwSize = sizeof(entry);
  bool found = false;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    // Thread ids are unique across the system, so the first match settles the answer either way.
    if (entry.th32ThreadID == static_cast<DWORD>(tid)) {
      found = entry.th32OwnerProcessID == static_cast<DWORD>(pid);
      break;
    }
  }
  CloseHandle(snapshot);
  return found;
#else
  return tid == pid;
#endif
}

WorkerOptions Options(std::vector<std::string> flags, uint32_t buffer_size) {
  WorkerOptions options;
  options.worker_path = WorkerPath();
  options.worker_flags = TestModelFlags();
  // Appended, not substituted: the model flags stay on the command line. A test that wants none
  // clears worker_flags afterwards.
  options.worker_flags.insert(options.worker_flags.end(), flags.begin(), flags.end());
  options.buffer_size = buffer_size;
  options.start_timeout_ms = kStartTimeoutMs;
  options.request_timeout_ms = kRequestTimeoutMs;
  return options;
}

}  // namespace Ketrun::Testing
