/*
 * Decides whether a text line is upside down and rotates it if so. Classify resizes a copy for the
 * model, runs it and lets IsTurned judge the scores; the rotation is applied to the full-size
 * copy, not to the resized one.
 */
#include "ocr/classifier.h"

#include <opencv2/core.hpp>

#include "ocr/line_reader.h"
#include "ocr/model_run.h"
#include "ocr/predictor_config.h"

namespace Ketrun {

Classifier::Classifier(const std::string& model_dir, bool use_gpu_, int gpu_id_, int gpu_mem_,
                       int cpu_threads_, bool enable_mkldnn_, double cls_thresh_,
                       bool use_tensorrt_, const std::string& precision_)
    : use_gpu(use_gpu_),
      gpu_id(gpu_id_),
      gpu_mem(gpu_mem_),
      cpu_threads(cpu_threads_),
      enable_mkldnn(enable_mkldnn_),
      cls_thresh(cls_thresh_),
      use_tensorrt(use_tensorrt_),
      precision(precision_) {
  // Must come after the members are set, since LoadPredictor builds its settings from them.
  LoadPredictor(model_dir);
}

std::shared_ptr<Classifier> Classifier::FromSettings(const OcrSettings& s) {
  return std::make_shared<Classifier>(s.cls_model_dir, s.use_gpu, s.gpu_id, s.gpu_mem,
                                      s.cpu_threads, s.enable_mkldnn, s.cls_thresh, s.use_tensorrt,
                                      s.precision);
}

void Classifier::LoadPredictor(const std::string& model_dir) {
  const int threads = SplitLineThreads(cpu_threads).threads_per_lane;
  PredictorSettings settings{use_gpu,       gpu_id,       gpu_mem,  threads,
                             enable_mkldnn, use_tensorrt, precision};
  predictor = CreateModelPredictor(ModelKind::kClassifier, model_dir, settings);
}

std::shared_ptr<Classifier> Classifier::Clone() const {
  auto clone = std::make_shared<Classifier>(*this);
  // The member-wise copy still shares the predictor, which only one thread may use at a time, so
  // it is replaced before the clone is handed out.
  clone->predictor = predictor->Clone();
  return clone;
}

bool IsTurned(const std::vector<float>& scores, double cls_thresh) {
  size_t label = 0;
  // Starting at 0 means that empty or wholly non-positive scores leave label 0, which is even and
  // so not turned.
  float score = 0.0f;
  for (size_t i = 0; i < scores.size(); ++i) {
    if (scores[i] > score) {
      score = scores[i];
      label = i;
    }
  }
  // With a threshold of 0.9, scores {0.08, 0.92} give label 1 and true; {0.92, 0.08} give label 0
  // and false.
  return label % 2 == 1 && static_cast<double>(score) > cls_thresh;
}

cv::Mat Classifier::Classify(const cv::Mat& image) {
  cv::Mat result = image.clone();
  if (image.empty()) return result;

  cv::Mat resized;
  resizer.Apply(image, resized, {3, 48, 192});
  std::vector<float> output;
  std::vector<int> shape;
  RunModel(*predictor, resized, normalizer, permuter, norm_mean, norm_scale, scale_to_unit, output,
           shape);
  if (IsTurned(output, cls_thresh)) cv::rotate(result, result, cv::ROTATE_180);
  return result;
}

}  // namespace Ketrun
