#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "inference/inference_api.h"
#include "ocr/ocr_settings.h"
#include "preprocess/cls_resize_img.h"
#include "preprocess/normalize.h"
#include "preprocess/permute.h"

namespace Ketrun {

// Turns upside-down text lines the right way up.
class Classifier {
 public:
  Classifier(const std::string& model_dir, bool use_gpu, int gpu_id, int gpu_mem, int cpu_threads,
             bool enable_mkldnn, double cls_thresh, bool use_tensorrt,
             const std::string& precision);

  // The classifier of cls_model_dir with cls_thresh and the device settings
  // of `settings`. Throws paddle_infer::InferenceError when the model cannot
  // be loaded.
  static std::shared_ptr<Classifier> FromSettings(const OcrSettings& settings);

  // A copy of `image`, turned by 180 degrees when the model is surer than
  // cls_thresh that the line is upside down. An empty image comes back as is.
  cv::Mat Classify(const cv::Mat& image);

  // Loads the model; throws paddle_infer::InferenceError when it cannot.
  // With cpu_threads > 1 the predictor computes on one thread: the threads
  // are spent on reading several lines at once (SplitLineThreads).
  void LoadPredictor(const std::string& model_dir);

  // A copy with a predictor of its own, for reading lines on another thread
  // at the same time. Throws paddle_infer::InferenceError when the model
  // cannot be loaded again.
  std::shared_ptr<Classifier> Clone() const;

  std::shared_ptr<paddle_infer::Predictor> predictor;
  bool use_gpu = false;
  int gpu_id = 0;
  int gpu_mem = 4000;
  int cpu_threads;
  bool enable_mkldnn;
  double cls_thresh;
  std::vector<float> norm_mean = {0.5f, 0.5f, 0.5f};
  std::vector<float> norm_scale = {2.0f, 2.0f, 2.0f};
  bool scale_to_unit = true;
  bool use_tensorrt = false;
  std::string precision = "fp32";

  ClsResizeImg resizer;
  Normalize normalizer;
  Permute permuter;
};

// True when the flat model output says "upside down": its largest value
// (first of equals, only values above 0) stands at an odd index and is
// greater than `cls_thresh`.
bool IsTurned(const std::vector<float>& scores, double cls_thresh);

}  // namespace Ketrun
