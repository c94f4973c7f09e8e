#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "ocr/classifier.h"
#include "ocr/crnn_recognizer.h"
#include "ocr/lane_threads.h"
#include "utility/text_box.h"

namespace Ketrun {

// How `cpu_threads` is spent on the lines of an image: `lanes` lines are read
// at the same time, each by a predictor computing on `threads_per_lane`
// threads. Measured with ketrun-line-split on both backends: N lanes of one
// thread read 2.8-6.4x faster than one at N = 4-8, N threads inside one run
// only 1.0-2.3x, and mixed splits sit between (today's recogniser and 1.5 and
// 2.5 M parameter ones), so every thread gets a lane of its own, up to the
// machine's hardware threads.
struct LineSplit {
  int lanes = 1;
  int threads_per_lane = 1;
};
LineSplit SplitLineThreads(int cpu_threads);

// Crops, optionally turns, and recognises the boxes of an image, sharing the
// boxes out over lanes that run at the same time. Lane 0 uses the given
// wrappers, every further lane clones of them (predictors of their own), so
// a line gives the same text on any lane and the texts are those of reading
// the boxes one by one.
class LineReader {
 public:
  // `classifier` may be empty (no turning). Throws paddle_infer::InferenceError
  // when a clone's model cannot be loaded.
  LineReader(std::shared_ptr<Classifier> classifier, std::shared_ptr<CRNNRecognizer> recognizer,
             int lanes);

  // Appends one text per box to `texts`, in the boxes' order. A failure on
  // any lane (an exception of the runtime or of OpenCV) is thrown here, on
  // the calling thread, after every lane has stopped.
  void Read(const cv::Mat& image, const std::vector<TextBox>& boxes,
            std::vector<std::string>& texts);

  int lanes() const { return static_cast<int>(lanes_.size()); }

 private:
  struct Lane {
    std::shared_ptr<Classifier> classifier;
    std::shared_ptr<CRNNRecognizer> recognizer;
  };
  std::vector<Lane> lanes_;
  // Lane 0 runs on the calling thread, the others on these.
  std::unique_ptr<LaneThreads> threads_;
};

}  // namespace Ketrun
