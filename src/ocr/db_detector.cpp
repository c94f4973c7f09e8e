/*
 * Finds text boxes in an image by running a detection network and turning its score map into
 * boxes. Detect scales the image, runs the model through RunModel, cuts the map into a binary
 * mask, extracts boxes from map and mask together, and scales them back to the image. The
 * constructor loads the model, so Detect can be called straight after it.
 */
#include "ocr/db_detector.h"

#include <opencv2/imgproc.hpp>

#include "ocr/model_run.h"
#include "ocr/predictor_config.h"
#include "utility/detection_drawing.h"

namespace Ketrun {

DBDetector::DBDetector(const std::string& model_dir, bool use_gpu_, int gpu_id_, int gpu_mem_,
                       int cpu_threads_, bool enable_mkldnn_, int max_side_len_,
                       double det_db_thresh_, double det_db_box_thresh_,
                       double det_db_unclip_ratio_, bool use_polygon_score_, bool visualize_,
                       bool use_tensorrt_, const std::string& precision_)
    : use_gpu(use_gpu_),
      gpu_id(gpu_id_),
      gpu_mem(gpu_mem_),
      cpu_threads(cpu_threads_),
      enable_mkldnn(enable_mkldnn_),
      max_side_len(max_side_len_),
      det_db_thresh(det_db_thresh_),
      det_db_box_thresh(det_db_box_thresh_),
      det_db_unclip_ratio(det_db_unclip_ratio_),
      use_polygon_score(use_polygon_score_),
      visualize(visualize_),
      use_tensorrt(use_tensorrt_),
      precision(precision_) {
  // Runs in the body because LoadPredictor reads the device members, which the initialiser list
  // has set by now.
  LoadPredictor(model_dir);
}

std::shared_ptr<DBDetector> DBDetector::FromSettings(const OcrSettings& s) {
  // Arguments go by position and many neighbours share a type, so a swapped pair would still
  // compile.
  return std::make_shared<DBDetector>(
      s.det_model_dir, s.use_gpu, s.gpu_id, s.gpu_mem, s.cpu_threads, s.enable_mkldnn,
      s.max_side_len, s.det_db_thresh, s.det_db_box_thresh, s.det_db_unclip_ratio,
      s.use_polygon_score, s.visualize, s.use_tensorrt, s.precision);
}

void DBDetector::LoadPredictor(const std::string& model_dir) {
  PredictorSettings settings{use_gpu,       gpu_id,       gpu_mem,   cpu_threads,
                             enable_mkldnn, use_tensorrt, precision, max_side_len};
  // Assigned only once creation succeeds: if it throws, the earlier predictor stays in place.
  predictor = CreateModelPredictor(ModelKind::kDetector, model_dir, settings);
}

cv::Mat DetectionMask(const cv::Mat& probability_map, double det_db_thresh) {
  cv::Mat map8(probability_map.rows, probability_map.cols, CV_8UC1);
  for (int y = 0; y < probability_map.rows; ++y) {
    const float* p = probability_map.ptr<float>(y);
    unsigned char* out = map8.ptr<unsigned char>(y);
    for (int x = 0; x < probability_map.cols; ++x) {
      out[x] = static_cast<unsigned char>(static_cast<int>(p[x] * 255.0f) & 0xFF);
    }
  }
  cv::Mat mask;
  // The cut is strict: with det_db_thresh 0.3 it lies at 76.5, so a stored 76 becomes 0 and 77
  // becomes 255.
  cv::threshold(map8, mask, det_db_thresh * 255.0, 255.0, cv::THRESH_BINARY);
  const cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2, 2));
  cv::Mat dilated;
  // The default anchor of a 2 x 2 element is its lower right cell, so a set pixel at (5, 5) also
  // sets (6, 5), (5, 6) and (6, 6): regions grow right and down.
  cv::dilate(mask, dilated, element, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
             cv::morphologyDefaultBorderValue());
  return dilated;
}

void DBDetector::Detect(const cv::Mat& image, std::vector<TextBox>& boxes) {
  cv::Mat resized;
  float ratio_h = 0.0f;
  float ratio_w = 0.0f;
  resizer.Apply(image, resized, max_side_len, ratio_h, ratio_w);
  std::vector<float> output;
  std::vector<int> shape;
  RunModel(*predictor, resized, normalizer, permuter, norm_mean, norm_scale, scale_to_unit, output,
           shape);

  // Cleared after the model run, so an exception there leaves the caller's boxes as they were,
  // while the early return below gives an empty list.
  boxes.clear();
  // The map is the first H x W values of an N x C x H x W output; anything
  // else holds no map.
  if (shape.size() < 4 || shape[2] <= 0 || shape[3] <= 0 ||
      output.size() < static_cast<size_t>(shape[2]) * shape[3]) {
    if (visualize) DrawTextBoxes(image, boxes);
    return;
  }
  // Wraps the buffer of `output` without copying: `output` must stay alive and unresized while the
  // map is in use.
  const cv::Mat probability_map(shape[2], shape[3], CV_32F, output.data());
  const cv::Mat dilated = DetectionMask(probability_map, det_db_thresh);

  boxes =
      box_extractor.ExtractBoxes(probability_map, dilated, static_cast<float>(det_db_box_thresh),
                                 static_cast<float>(det_db_unclip_ratio), use_polygon_score);
  // Needs the ratios that the resize step filled in for this same image.
  boxes = box_extractor.MapBoxesToImage(boxes, ratio_h, ratio_w, image);
  if (visualize) DrawTextBoxes(image, boxes);
}

}  // namespace Ketrun
