#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "inference/inference_api.h"
#include "ocr/ocr_settings.h"
#include "postprocess/text_box_extractor.h"
#include "preprocess/normalize.h"
#include "preprocess/permute.h"
#include "preprocess/resize_img_type0.h"
#include "utility/text_box.h"

namespace Ketrun {

// Finds the text lines of an image: runs the detection model and turns its
// probability map into boxes in image pixels, clockwise from the top-left.
class DBDetector {
 public:
  DBDetector(const std::string& model_dir, bool use_gpu, int gpu_id, int gpu_mem, int cpu_threads,
             bool enable_mkldnn, int max_side_len, double det_db_thresh, double det_db_box_thresh,
             double det_db_unclip_ratio, bool use_polygon_score, bool visualize, bool use_tensorrt,
             const std::string& precision);

  // The detector of det_model_dir with the detection and device settings of
  // `settings`. Throws paddle_infer::InferenceError when the model cannot be
  // loaded.
  static std::shared_ptr<DBDetector> FromSettings(const OcrSettings& settings);

  // Replaces the contents of `boxes` with the text boxes found in `image`.
  void Detect(const cv::Mat& image, std::vector<TextBox>& boxes);

  // Loads the model; throws paddle_infer::InferenceError when it cannot.
  void LoadPredictor(const std::string& model_dir);

  std::shared_ptr<paddle_infer::Predictor> predictor;
  bool use_gpu = false;
  int gpu_id = 0;
  int gpu_mem = 4000;
  int cpu_threads = 2;
  bool enable_mkldnn = true;
  int max_side_len = 4096;
  double det_db_thresh = 0.3;
  double det_db_box_thresh = 0.5;
  double det_db_unclip_ratio = 1.6;
  bool use_polygon_score = false;
  bool visualize = false;
  bool use_tensorrt = false;
  std::string precision = "fp32";

  std::vector<float> norm_mean = {0.485f, 0.456f, 0.406f};
  std::vector<float> norm_scale = {1 / 0.229f, 1 / 0.224f, 1 / 0.225f};
  bool scale_to_unit = true;

  ResizeImgType0 resizer;
  Normalize normalizer;
  Permute permuter;
  TextBoxExtractor box_extractor;
};

// The detector's mask: the 8-bit map (probabilities times 255, truncated to
// their low 8 bits), thresholded above det_db_thresh * 255 and dilated 2 x 2.
cv::Mat DetectionMask(const cv::Mat& probability_map, double det_db_thresh);

}  // namespace Ketrun
