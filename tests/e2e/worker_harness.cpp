#include "worker_harness.h"

#include <stdio.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/message_queue.h"
#include "platform/process.h"

namespace Ketrun::Testing {

std::string WorkerPath() { return std::string(KETRUN_BIN_DIR) + "/ketrun-worker"; }
std::string CliPath() { return std::string(KETRUN_BIN_DIR) + "/ketrun-ocr"; }
std::string SamplePath() { return std::string(KETRUN_SOURCE_DIR) + "/samples/sample.png"; }

std::vector<std::string> TestModelFlags() {
  const std::string models = std::string(KETRUN_SOURCE_DIR) + "/tests/data/models";
  return {"--det_model_dir=" + models + "/det", "--rec_model_dir=" + models + "/rec",
          "--cls_model_dir=" + models + "/cls", "--char_list_file=" + models + "/keys.txt",
          "--cpu_threads=1"};
}

std::vector<unsigned char> BlankPng() {
  std::vector<unsigned char> png;
  cv::imencode(".png", cv::Mat(96, 160, CV_8UC3, cv::Scalar(255, 255, 255)), png);
  return png;
}

std::vector<unsigned char> TwoLinePng() {
  cv::Mat page(160, 320, CV_8UC3, cv::Scalar(255, 255, 255));
  const cv::Scalar colours[] = {{0, 0, 255}, {0, 0, 0}, {0, 255, 0}, {255, 0, 0}};
  for (int i = 0; i < 4; ++i) cv::rectangle(page, cv::Rect(40 + 30 * i, 20, 30, 20), colours[i], cv::FILLED);
  cv::rectangle(page, cv::Rect(150, 90, 30, 20), colours[3], cv::FILLED);
  std::vector<unsigned char> png;
  cv::imencode(".png", page, png);
  return png;
}

std::vector<unsigned char> ManyLinePng(int lines) {
  cv::Mat page(40 * lines + 20, 320, CV_8UC3, cv::Scalar(255, 255, 255));
  const cv::Scalar colours[] = {{0, 0, 255}, {0, 0, 0}, {0, 255, 0}, {255, 0, 0}};
  for (int line = 0; line < lines; ++line) {
    for (int i = 0; i < 4; ++i) {
      cv::rectangle(page, cv::Rect(40 + 30 * i, 20 + 40 * line, 30, 20), colours[i], cv::FILLED);
    }
  }
  std::vector<unsigned char> png;
  cv::imencode(".png", page, png, {cv::IMWRITE_PNG_COMPRESSION, 9});
  return png;
}

WorkerOptions Options(std::vector<std::string> flags, uint32_t buffer_size) {
  WorkerOptions options;
  options.worker_path = WorkerPath();
  options.worker_flags = TestModelFlags();
  options.worker_flags.insert(options.worker_flags.end(), flags.begin(), flags.end());
  options.buffer_size = buffer_size;
  options.start_timeout_ms = 5000;
  options.request_timeout_ms = 10000;
  return options;
}

}  // namespace Ketrun::Testing
