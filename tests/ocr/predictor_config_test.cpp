/*
 * Checks what MakePredictorConfig makes of a model kind, a directory and a set of options. The
 * returned config lists the calls made on it and gives back the values set, so the tests compare
 * both without running a model. The CPU options serve as the base, and the GPU and TensorRT cases
 * change only the fields they are about.
 */
#include <gtest/gtest.h>

#include "ocr/predictor_config.h"

namespace Ketrun {
namespace {

using Calls = std::vector<std::string>;
using Precision = paddle::AnalysisConfig::Precision;

PredictorSettings Cpu() {
  PredictorSettings s;
  s.enable_mkldnn = true;
  s.cpu_threads = 3;
  s.max_side_len = 4096;
  return s;
}

// MKL-DNN and the thread count stay set from Cpu().
PredictorSettings GpuTrt(const std::string& precision) {
  PredictorSettings s = Cpu();
  s.use_gpu = true;
  s.use_tensorrt = true;
  s.precision = precision;
  return s;
}

TEST(PredictorConfig, CpuBranchPerModel) {
  // These calls follow the device-specific ones for all three kinds, in this order.
  const Calls tail = {"SwitchUseFeedFetchOps", "SwitchSpecifyInputNames", "SwitchIrOptim",
                      "EnableMemoryOptim"};
  struct Case {
    ModelKind kind;
    Calls calls;
  };
  // The classifier is the one kind that sets no MKL-DNN cache capacity.
  const Case cases[] = {
      {ModelKind::kDetector,
       {"SetModel", "DisableGpu", "EnableMKLDNN", "SetMkldnnCacheCapacity",
        "SetCpuMathLibraryNumThreads"}},
      {ModelKind::kClassifier,
       {"SetModel", "DisableGpu", "EnableMKLDNN", "SetCpuMathLibraryNumThreads"}},
      {ModelKind::kRecognizer,
       {"SetModel", "DisableGpu", "EnableMKLDNN", "SetMkldnnCacheCapacity",
        "SetCpuMathLibraryNumThreads"}},
  };
  for (const auto& c : cases) {
    const auto config = MakePredictorConfig(c.kind, "/m/rec", Cpu());
    Calls expected = c.calls;
    expected.insert(expected.end(), tail.begin(), tail.end());
    // Only the detector leaves glog output on; for the other two kinds switching it off is the
    // very last call.
    if (c.kind != ModelKind::kDetector) expected.push_back("DisableGlogInfo");
    // Whole lists are compared, so an extra, missing or reordered call fails, even if the
    // resulting values are the same.
    EXPECT_EQ(config.calls(), expected);
    EXPECT_EQ(config.program_file(), "/m/rec/inference.pdmodel");
    EXPECT_EQ(config.params_file(), "/m/rec/inference.pdiparams");
    EXPECT_EQ(config.cpu_math_library_num_threads(), 3);
    EXPECT_FALSE(config.feed_fetch_ops_enabled());
    EXPECT_TRUE(config.specify_input_name());
  }
}

TEST(PredictorConfig, DeviceBranches) {
  // TensorRT counts only together with the GPU: on the CPU the flag is ignored and no shape tables
  // are set.
  PredictorSettings trt_on_cpu = Cpu();
  trt_on_cpu.use_tensorrt = true;
  const auto cpu = MakePredictorConfig(ModelKind::kDetector, "d", trt_on_cpu);
  EXPECT_FALSE(cpu.tensorrt_enabled());
  EXPECT_FALSE(cpu.has_dynamic_shapes());
  EXPECT_FALSE(cpu.use_gpu());

  PredictorSettings gpu = Cpu();
  gpu.use_gpu = true;
  gpu.gpu_mem = -1;  // widened with its sign
  gpu.gpu_id = 2;
  const auto on_gpu = MakePredictorConfig(ModelKind::kRecognizer, "d", gpu);
  EXPECT_TRUE(on_gpu.use_gpu());
  // -1 becomes 2^64 - 1 when widened as a signed value; going through an unsigned 32-bit type
  // would give 0xFFFFFFFF instead.
  EXPECT_EQ(on_gpu.gpu_memory_mb(), 0xFFFFFFFFFFFFFFFFull);
  EXPECT_EQ(on_gpu.gpu_device_id(), 2);
  EXPECT_FALSE(on_gpu.mkldnn_enabled());
  // Cpu() asked for 3 threads, so 0 shows that the GPU branch does not pass the setting on.
  EXPECT_EQ(on_gpu.cpu_math_library_num_threads(), 0);  // never set
  EXPECT_FALSE(on_gpu.tensorrt_enabled());
}

TEST(PredictorConfig, TensorRtPrecisionIsAnExactMatch) {
  // Only the exact strings "fp16" and "int8" select another precision. Other case or a trailing
  // space falls back to 32-bit floats without an error.
  const std::pair<std::string, Precision> cases[] = {
      {"fp32", Precision::kFloat32}, {"fp16", Precision::kHalf},    {"int8", Precision::kInt8},
      {"FP16", Precision::kFloat32}, {"Int8", Precision::kFloat32}, {"fp16 ", Precision::kFloat32},
  };
  for (const auto& [precision, code] : cases) {
    const auto config = MakePredictorConfig(ModelKind::kClassifier, "d", GpuTrt(precision));
    EXPECT_EQ(config.trt_precision(), code) << precision;
    EXPECT_EQ(config.trt_workspace_size(), 1 << 20);
    EXPECT_EQ(config.trt_max_batch_size(), 10);
    EXPECT_EQ(config.trt_min_subgraph_size(), 3);
    EXPECT_FALSE(config.has_dynamic_shapes());  // the classifier has none
  }
}

TEST(PredictorConfig, DynamicShapeTables) {
  PredictorSettings settings = GpuTrt("fp32");
  // Differs from the 4096 of Cpu(), so the upper shape of "x" below has to follow this setting.
  settings.max_side_len = 960;
  const auto det = MakePredictorConfig(ModelKind::kDetector, "d", settings);
  ASSERT_TRUE(det.has_dynamic_shapes());
  // Of the ten named tensors only a few are sampled. A missing name makes at() throw, which fails
  // the test.
  EXPECT_EQ(det.min_input_shape().size(), 10u);
  EXPECT_EQ(det.max_input_shape().at("x"), (std::vector<int>{1, 3, 960, 960}));
  EXPECT_EQ(det.min_input_shape().at("x"), (std::vector<int>{1, 3, 50, 50}));
  EXPECT_EQ(det.optim_input_shape().at("x"), (std::vector<int>{1, 3, 640, 640}));
  EXPECT_EQ(det.max_input_shape().at("conv2d_92.tmp_0"), (std::vector<int>{1, 96, 400, 400}));
  EXPECT_EQ(det.min_input_shape().at("elementwise_add_7"), (std::vector<int>{1, 56, 2, 2}));
  EXPECT_EQ(det.optim_input_shape().at("nearest_interp_v2_0.tmp_0"),
            (std::vector<int>{1, 96, 40, 40}));

  const auto rec = MakePredictorConfig(ModelKind::kRecognizer, "d", settings);
  ASSERT_TRUE(rec.has_dynamic_shapes());
  // Here the whole table is compared: the recogniser has a single entry, with the height fixed at
  // 32 and the width running from 10 to 2000. The side limit of 960 plays no part.
  EXPECT_EQ(rec.min_input_shape(), (paddle::AnalysisConfig::ShapeTable{{"x", {1, 3, 32, 10}}}));
  EXPECT_EQ(rec.max_input_shape(), (paddle::AnalysisConfig::ShapeTable{{"x", {1, 3, 32, 2000}}}));
  EXPECT_EQ(rec.optim_input_shape(), (paddle::AnalysisConfig::ShapeTable{{"x", {1, 3, 32, 320}}}));
}

TEST(PredictorConfig, DirectoryIsConcatenatedAsGiven) {
  const auto config = MakePredictorConfig(ModelKind::kDetector, "models/det/", Cpu());
  // The file name is joined with a "/" of its own, so a directory that already ends in one gives a
  // double slash; nothing is normalised.
  EXPECT_EQ(config.program_file(), "models/det//inference.pdmodel");
}

}  // namespace
}  // namespace Ketrun
