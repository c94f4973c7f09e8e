#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "inference/inference_api.h"
#include "ocr/ocr_settings.h"
#include "preprocess/crnn_resize_img.h"
#include "preprocess/normalize.h"
#include "preprocess/permute.h"

namespace Ketrun {

// Reads the text of one upright line image.
class CRNNRecognizer {
 public:
  // Ends the process when the dictionary cannot be opened.
  CRNNRecognizer(const std::string& model_dir, bool use_gpu, int gpu_id, int gpu_mem,
                 int cpu_threads, bool enable_mkldnn, const std::string& label_path,
                 bool use_tensorrt, const std::string& precision);

  // The recogniser of rec_model_dir and char_list_file with the device
  // settings of `settings`. Ends the process when the dictionary cannot be
  // opened; throws paddle_infer::InferenceError when the model cannot be
  // loaded.
  static std::shared_ptr<CRNNRecognizer> FromSettings(const OcrSettings& settings);

  // Appends exactly one string, the text of `image` (possibly empty), to `texts`.
  void Recognize(const cv::Mat& image, std::vector<std::string>& texts);

  // Loads the model; throws paddle_infer::InferenceError when it cannot.
  // With cpu_threads > 1 the predictor computes on one thread: the threads
  // are spent on reading several lines at once (SplitLineThreads).
  void LoadPredictor(const std::string& model_dir);

  // A copy with a predictor of its own, for reading lines on another thread
  // at the same time. Throws paddle_infer::InferenceError when the model
  // cannot be loaded again.
  std::shared_ptr<CRNNRecognizer> Clone() const;

  std::shared_ptr<paddle_infer::Predictor> predictor;
  bool use_gpu = false;
  int gpu_id = 0;
  int gpu_mem = 4000;
  int cpu_threads;
  bool enable_mkldnn;
  // Class index to string: "#" (the blank), the dictionary's entries, " ".
  std::vector<std::string> char_list;
  std::vector<float> norm_mean = {0.5f, 0.5f, 0.5f};
  std::vector<float> norm_scale = {2.0f, 2.0f, 2.0f};
  bool scale_to_unit = true;
  bool use_tensorrt = false;
  std::string precision = "fp32";

  CrnnResizeImg resizer;
  Normalize normalizer;
  Permute permuter;
};

// Greedy decoding of T x M class scores: the best class of every step (first
// of equals), blanks (class 0) dropped, repeats collapsed unless a blank or
// another class stands between them. Classes beyond `char_list` give nothing.
std::string DecodeGreedy(const float* scores, int steps, int classes,
                         const std::vector<std::string>& char_list);

}  // namespace Ketrun
