#pragma once

#include <memory>
#include <string>

#include "inference/inference_api.h"

namespace Ketrun {

// The three models differ in a few configuration details.
enum class ModelKind { kDetector, kClassifier, kRecognizer };

// The device settings of one model, as its wrapper holds them.
struct PredictorSettings {
  bool use_gpu = false;
  int gpu_id = 0;
  int gpu_mem = 4000;
  int cpu_threads = 2;
  bool enable_mkldnn = true;
  bool use_tensorrt = false;
  std::string precision = "fp32";
  int max_side_len = 0;  // the detector's largest input side
};

// TensorRT precision of a precision setting: "fp16" and "int8" by exact
// comparison, everything else 32-bit float.
paddle::AnalysisConfig::Precision TensorRtPrecision(const std::string& precision);

// The configuration of the predictor of the model in `model_dir`.
paddle::AnalysisConfig MakePredictorConfig(ModelKind kind, const std::string& model_dir,
                                           const PredictorSettings& settings);

// Builds the configuration and creates the predictor. Throws
// paddle_infer::InferenceError when the model cannot be loaded.
std::shared_ptr<paddle_infer::Predictor> CreateModelPredictor(ModelKind kind,
                                                              const std::string& model_dir,
                                                              const PredictorSettings& settings);

}  // namespace Ketrun
