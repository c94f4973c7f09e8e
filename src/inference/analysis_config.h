#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace paddle {

// How a predictor is to be built. Every setting is accepted and recorded, so
// that callers (and tests) can read back what a predictor was configured with;
// only the model paths and the CPU thread count change how models run here,
// since no GPU or TensorRT backend exists in this runtime.
class AnalysisConfig {
 public:
  enum class Precision { kFloat32 = 0, kInt8 = 1, kHalf = 2 };
  using ShapeTable = std::map<std::string, std::vector<int>>;

  void SetModel(const std::string& program_file, const std::string& params_file);

  void EnableUseGpu(uint64_t memory_pool_init_size_mb, int device_id);
  void DisableGpu();
  void EnableTensorRtEngine(int workspace_size, int max_batch_size, int min_subgraph_size,
                            Precision precision, bool use_static, bool use_calib_mode);
  void SetTRTDynamicShapeInfo(ShapeTable min_input_shape, ShapeTable max_input_shape,
                              ShapeTable optim_input_shape, bool disable_trt_plugin_fp16);

  void EnableMKLDNN();
  void SetMkldnnCacheCapacity(int capacity);
  void SetCpuMathLibraryNumThreads(int threads);

  void SwitchUseFeedFetchOps(int on);
  void SwitchSpecifyInputNames(bool on);
  void SwitchIrOptim(int on);
  void EnableMemoryOptim();
  void DisableGlogInfo();

  // What was recorded.
  const std::string& program_file() const { return program_file_; }
  const std::string& params_file() const { return params_file_; }
  bool use_gpu() const { return use_gpu_; }
  uint64_t gpu_memory_mb() const { return gpu_memory_mb_; }
  int gpu_device_id() const { return gpu_device_id_; }
  bool tensorrt_enabled() const { return tensorrt_enabled_; }
  int trt_workspace_size() const { return trt_workspace_size_; }
  int trt_max_batch_size() const { return trt_max_batch_size_; }
  int trt_min_subgraph_size() const { return trt_min_subgraph_size_; }
  Precision trt_precision() const { return trt_precision_; }
  bool trt_use_static() const { return trt_use_static_; }
  bool trt_use_calib_mode() const { return trt_use_calib_mode_; }
  bool has_dynamic_shapes() const { return has_dynamic_shapes_; }
  const ShapeTable& min_input_shape() const { return min_input_shape_; }
  const ShapeTable& max_input_shape() const { return max_input_shape_; }
  const ShapeTable& optim_input_shape() const { return optim_input_shape_; }
  bool mkldnn_enabled() const { return mkldnn_enabled_; }
  int mkldnn_cache_capacity() const { return mkldnn_cache_capacity_; }
  int cpu_math_library_num_threads() const { return cpu_threads_; }
  bool feed_fetch_ops_enabled() const { return feed_fetch_ops_; }
  bool specify_input_name() const { return specify_input_names_; }
  bool ir_optim() const { return ir_optim_; }
  bool memory_optim_enabled() const { return memory_optim_; }
  bool glog_info_disabled() const { return glog_info_disabled_; }
  // Every call made on this configuration, by name, in order.
  const std::vector<std::string>& calls() const { return calls_; }

 private:
  std::string program_file_;
  std::string params_file_;
  bool use_gpu_ = false;
  uint64_t gpu_memory_mb_ = 0;
  int gpu_device_id_ = 0;
  bool tensorrt_enabled_ = false;
  int trt_workspace_size_ = 0;
  int trt_max_batch_size_ = 0;
  int trt_min_subgraph_size_ = 0;
  Precision trt_precision_ = Precision::kFloat32;
  bool trt_use_static_ = false;
  bool trt_use_calib_mode_ = false;
  bool has_dynamic_shapes_ = false;
  ShapeTable min_input_shape_;
  ShapeTable max_input_shape_;
  ShapeTable optim_input_shape_;
  bool mkldnn_enabled_ = false;
  int mkldnn_cache_capacity_ = 0;
  int cpu_threads_ = 0;  // 0: the runtime's default
  bool feed_fetch_ops_ = true;
  bool specify_input_names_ = false;
  bool ir_optim_ = true;
  bool memory_optim_ = false;
  bool glog_info_disabled_ = false;
  std::vector<std::string> calls_;
};

}  // namespace paddle
