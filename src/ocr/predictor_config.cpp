/*
 * Builds the Paddle configuration for one of three model kinds and creates a predictor from it.
 * MakePredictorConfig first picks the GPU branch, with optional TensorRT, or the CPU branch, with
 * optional MKL-DNN, and then sets the options common to both. The shape tables are used only when
 * GPU and TensorRT are both on.
 */
#include "ocr/predictor_config.h"

namespace Ketrun {

namespace {

using ShapeTable = paddle::AnalysisConfig::ShapeTable;

// Fills the smallest, largest and preferred shape of each listed tensor, keyed by the tensor's
// name inside the network. The names belong to one exported model, so a differently exported
// detector needs its own table. All three tables must list the same names.
void DetectorShapes(int max_side_len, ShapeTable& min, ShapeTable& max, ShapeTable& opt) {
  const int m = max_side_len;
  min = {{"x", {1, 3, 50, 50}},
         {"conv2d_92.tmp_0", {1, 96, 20, 20}},
         {"conv2d_91.tmp_0", {1, 96, 10, 10}},
         {"nearest_interp_v2_1.tmp_0", {1, 96, 10, 10}},
         {"nearest_interp_v2_2.tmp_0", {1, 96, 20, 20}},
         {"nearest_interp_v2_3.tmp_0", {1, 24, 20, 20}},
         {"nearest_interp_v2_4.tmp_0", {1, 24, 20, 20}},
         {"nearest_interp_v2_5.tmp_0", {1, 24, 20, 20}},
         {"elementwise_add_7", {1, 56, 2, 2}},
         {"nearest_interp_v2_0.tmp_0", {1, 96, 2, 2}}};
  // Only the input's upper bound follows max_side_len; the inner tensors keep fixed limits.
  max = {{"x", {1, 3, m, m}},
         {"conv2d_92.tmp_0", {1, 96, 400, 400}},
         {"conv2d_91.tmp_0", {1, 96, 200, 200}},
         {"nearest_interp_v2_1.tmp_0", {1, 96, 200, 200}},
         {"nearest_interp_v2_2.tmp_0", {1, 96, 400, 400}},
         {"nearest_interp_v2_3.tmp_0", {1, 24, 400, 400}},
         {"nearest_interp_v2_4.tmp_0", {1, 24, 400, 400}},
         {"nearest_interp_v2_5.tmp_0", {1, 24, 400, 400}},
         {"elementwise_add_7", {1, 56, 400, 400}},
         {"nearest_interp_v2_0.tmp_0", {1, 96, 400, 400}}};
  opt = {{"x", {1, 3, 640, 640}},
         {"conv2d_92.tmp_0", {1, 96, 160, 160}},
         {"conv2d_91.tmp_0", {1, 96, 80, 80}},
         {"nearest_interp_v2_1.tmp_0", {1, 96, 80, 80}},
         {"nearest_interp_v2_2.tmp_0", {1, 96, 160, 160}},
         {"nearest_interp_v2_3.tmp_0", {1, 24, 160, 160}},
         {"nearest_interp_v2_4.tmp_0", {1, 24, 160, 160}},
         {"nearest_interp_v2_5.tmp_0", {1, 24, 160, 160}},
         {"elementwise_add_7", {1, 56, 40, 40}},
         {"nearest_interp_v2_0.tmp_0", {1, 96, 40, 40}}};
}

// Batch, channels and height are the same in all three tables; only the width varies, from 10 to
// 2000, with 320 preferred.
void RecognizerShapes(ShapeTable& min, ShapeTable& max, ShapeTable& opt) {
  min = {{"x", {1, 3, 32, 10}}};
  max = {{"x", {1, 3, 32, 2000}}};
  opt = {{"x", {1, 3, 32, 320}}};
}

}  // namespace

paddle::AnalysisConfig::Precision TensorRtPrecision(const std::string& precision) {
  if (precision == "fp16") return paddle::AnalysisConfig::Precision::kHalf;
  if (precision == "int8") return paddle::AnalysisConfig::Precision::kInt8;
  return paddle::AnalysisConfig::Precision::kFloat32;
}

paddle::AnalysisConfig MakePredictorConfig(ModelKind kind, const std::string& model_dir,
                                           const PredictorSettings& settings) {
  paddle::AnalysisConfig config;
  config.SetModel(model_dir + "/inference.pdmodel", model_dir + "/inference.pdiparams");

  if (settings.use_gpu) {
    config.EnableUseGpu(static_cast<uint64_t>(static_cast<int64_t>(settings.gpu_mem)),
                        settings.gpu_id);
    // Read only in the GPU branch: on the CPU, use_tensorrt and precision have no effect.
    if (settings.use_tensorrt) {
      config.EnableTensorRtEngine(1 << 20, 10, 3, TensorRtPrecision(settings.precision), false,
                                  false);
      ShapeTable min, max, opt;
      // The classifier gets no shape table, so its engine is set up without dynamic shape ranges.
      if (kind == ModelKind::kDetector) {
        DetectorShapes(settings.max_side_len, min, max, opt);
        config.SetTRTDynamicShapeInfo(min, max, opt, false);
      } else if (kind == ModelKind::kRecognizer) {
        RecognizerShapes(min, max, opt);
        config.SetTRTDynamicShapeInfo(min, max, opt, false);
      }
    }
  } else {
    config.DisableGpu();
    if (settings.enable_mkldnn) {
      config.EnableMKLDNN();
      // MKL-DNN caches primitives by input shape, and these two models see many image sizes; the
      // capacity bounds how much is kept.
      if (kind != ModelKind::kClassifier) config.SetMkldnnCacheCapacity(10);
    }
    // Applies with MKL-DNN on or off, but not on the GPU.
    config.SetCpuMathLibraryNumThreads(settings.cpu_threads);
  }

  // RunModel fills and reads tensors through handles, which requires the feed and fetch operators
  // to be off.
  config.SwitchUseFeedFetchOps(0);
  // RunModel looks up its input by name.
  config.SwitchSpecifyInputNames(true);
  config.SwitchIrOptim(1);
  config.EnableMemoryOptim();
  // The detector's configuration leaves Paddle's info logging as it is.
  if (kind != ModelKind::kDetector) config.DisableGlogInfo();
  return config;
}

std::shared_ptr<paddle_infer::Predictor> CreateModelPredictor(ModelKind kind,
                                                              const std::string& model_dir,
                                                              const PredictorSettings& settings) {
  return paddle_infer::CreatePredictor(MakePredictorConfig(kind, model_dir, settings));
}

}  // namespace Ketrun
