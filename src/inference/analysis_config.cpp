/*
 * Records how a predictor is to be configured. Each setter appends its own name to calls_ and then
 * stores its arguments in fields that the getters read back; no value is checked or applied here.
 * A repeated call overwrites the fields but adds another name, so calls_ holds the history and the
 * fields hold the latest state.
 */
#include "inference/analysis_config.h"

#include <utility>

namespace paddle {

void AnalysisConfig::SetModel(const std::string& program_file, const std::string& params_file) {
  calls_.push_back("SetModel");
  program_file_ = program_file;
  params_file_ = params_file;
}

void AnalysisConfig::EnableUseGpu(uint64_t memory_pool_init_size_mb, int device_id) {
  calls_.push_back("EnableUseGpu");
  use_gpu_ = true;
  gpu_memory_mb_ = memory_pool_init_size_mb;
  gpu_device_id_ = device_id;
}

void AnalysisConfig::DisableGpu() {
  calls_.push_back("DisableGpu");
  // Only the flag is cleared: the memory size and device id of an earlier EnableUseGpu stay
  // readable.
  use_gpu_ = false;
}

void AnalysisConfig::EnableTensorRtEngine(int workspace_size, int max_batch_size,
                                          int min_subgraph_size, Precision precision,
                                          bool use_static, bool use_calib_mode) {
  calls_.push_back("EnableTensorRtEngine");
  // Set without looking at use_gpu_, so the order of this call and EnableUseGpu does not matter.
  tensorrt_enabled_ = true;
  trt_workspace_size_ = workspace_size;
  trt_max_batch_size_ = max_batch_size;
  trt_min_subgraph_size_ = min_subgraph_size;
  trt_precision_ = precision;
  trt_use_static_ = use_static;
  trt_use_calib_mode_ = use_calib_mode;
}

// The tables arrive by value and are moved into place, which spares a second copy. The unnamed
// last argument is not recorded.
void AnalysisConfig::SetTRTDynamicShapeInfo(ShapeTable min_input_shape, ShapeTable max_input_shape,
                                            ShapeTable optim_input_shape, bool) {
  calls_.push_back("SetTRTDynamicShapeInfo");
  has_dynamic_shapes_ = true;
  min_input_shape_ = std::move(min_input_shape);
  max_input_shape_ = std::move(max_input_shape);
  optim_input_shape_ = std::move(optim_input_shape);
}

void AnalysisConfig::EnableMKLDNN() {
  calls_.push_back("EnableMKLDNN");
  mkldnn_enabled_ = true;
}

void AnalysisConfig::SetMkldnnCacheCapacity(int capacity) {
  calls_.push_back("SetMkldnnCacheCapacity");
  mkldnn_cache_capacity_ = capacity;
}

void AnalysisConfig::SetCpuMathLibraryNumThreads(int threads) {
  calls_.push_back("SetCpuMathLibraryNumThreads");
  cpu_threads_ = threads;
}

void AnalysisConfig::SwitchUseFeedFetchOps(int on) {
  calls_.push_back("SwitchUseFeedFetchOps");
  // Any non-zero number, 2 or -1 as well as 1, counts as on.
  feed_fetch_ops_ = on != 0;
}

void AnalysisConfig::SwitchSpecifyInputNames(bool on) {
  calls_.push_back("SwitchSpecifyInputNames");
  specify_input_names_ = on;
}

void AnalysisConfig::SwitchIrOptim(int on) {
  calls_.push_back("SwitchIrOptim");
  // Starts out true, so only a call with 0 turns it off.
  ir_optim_ = on != 0;
}

void AnalysisConfig::EnableMemoryOptim() {
  calls_.push_back("EnableMemoryOptim");
  memory_optim_ = true;
}

void AnalysisConfig::DisableGlogInfo() {
  calls_.push_back("DisableGlogInfo");
  glog_info_disabled_ = true;
}

}  // namespace paddle
