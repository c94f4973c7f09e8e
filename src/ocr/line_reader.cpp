#include "ocr/line_reader.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

#include "inference/inference_api.h"
#include "utility/rotated_crop.h"

namespace Ketrun {

LineSplit SplitLineThreads(int cpu_threads) {
  if (cpu_threads <= 1) return {1, cpu_threads};  // 0 or less: the runtime's default, one lane
  return {std::min(cpu_threads, paddle_infer::HardwareThreads()), 1};
}

LineReader::LineReader(std::shared_ptr<Classifier> classifier,
                       std::shared_ptr<CRNNRecognizer> recognizer, int lanes) {
  lanes_.push_back({classifier, recognizer});
  for (int i = 1; i < lanes; ++i) {
    lanes_.push_back({classifier ? classifier->Clone() : nullptr, recognizer->Clone()});
  }
  threads_ = std::make_unique<LaneThreads>(lanes_.size() - 1);
}

void LineReader::Read(const cv::Mat& image, const std::vector<TextBox>& boxes,
                      std::vector<std::string>& texts) {
  std::vector<std::string> read(boxes.size());
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  std::mutex failure_mutex;

  // Each lane takes the next unread box until none is left; every crop lives
  // only while its line is read.
  auto run_lane = [&](const Lane& lane) {
    try {
      for (size_t i = next++; i < boxes.size() && !failed; i = next++) {
        cv::Mat crop = CropTextRegion(image, boxes[i]);
        if (lane.classifier) crop = lane.classifier->Classify(crop);
        std::vector<std::string> one;
        lane.recognizer->Recognize(crop, one);
        if (!one.empty()) read[i] = std::move(one.front());
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(failure_mutex);
      if (!failure) failure = std::current_exception();
      failed = true;
    }
  };

  // Lanes beyond the threads started share the boxes with those running.
  threads_->Run(std::min(lanes_.size(), boxes.size()),
                [&](size_t lane) { run_lane(lanes_[lane]); });
  if (failure) std::rethrow_exception(failure);
  for (auto& text : read) texts.push_back(std::move(text));
}

}  // namespace Ketrun
