// The ONNX Runtime backend of GraphRunner.
#include "inference/graph_runner.h"

#include <onnxruntime_cxx_api.h>
#include <onnxruntime_session_options_config_keys.h>

#include <cstdint>

#include "inference/inference_error.h"
#include "inference/onnx_symbolic_dims.h"

namespace paddle_infer {

struct GraphRunner::Impl {
  std::string model_file;
  Ort::Session session{nullptr};
  std::vector<const char*> output_name_pointers;
};

namespace {

// The first region of the memory arena that the sessions share. Address
// space only: a page of it becomes resident when a tensor first uses it.
constexpr int kArenaFirstRegionBytes = 256 << 20;
constexpr int kArenaGrowsByPowersOfTwo = 0;
constexpr int kArenaDefault = -1;

// The optimizer that runs convolutions in a blocked channel layout, blocks as
// wide as the CPU's vectors. A model whose output is a map (rank 4: the
// detector's 1 x 1 x H x W text probability) runs without it: its last maps
// hold one real channel in a block of 8 or 16, and on a CPU with 512-bit
// vectors two such maps of 134 MB each were alive at once at 1088 x 1920
// (the worker peaked at 477 MB on a 1920 x 1080 page instead of 230 MB, and
// at 655 MB instead of 290 MB over the public evaluation images), for no
// measurable speed. The line models keep it: they read faster with it.
constexpr const char* kBlockedLayoutOptimizer = "NchwcTransformer";
constexpr size_t kMapRank = 4;

// One environment per process, with the CPU memory arena of every session;
// the runtime reports through exceptions, so its own log stays quiet. Never
// destroyed: sessions held by static objects are released at exit, and each
// needs the environment until then.
Ort::Env& Environment() {
  static Ort::Env* env = [] {
    auto* created = new Ort::Env(ORT_LOGGING_LEVEL_FATAL, "ketrun");
    // One large first region instead of a session's own arena, whose regions
    // double from 1 MB: there the detector's last tensors (two 64 MB maps in
    // the blocked channel layout at 1088 x 1920) could not reuse the pages
    // that the earlier layers had left free in the smaller regions, and the
    // worker peaked 46 MB higher on a 1920 x 1080 page.
    const Ort::ArenaCfg arena(0, kArenaGrowsByPowersOfTwo, kArenaFirstRegionBytes, kArenaDefault);
    created->CreateAndRegisterAllocator(
        Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault), arena);
    return created;
  }();
  return *env;
}

// The options of every session; `blocked_layout` false leaves out the
// blocked channel layout.
Ort::SessionOptions Options(int cpu_threads, bool blocked_layout) {
  Ort::SessionOptions options;
  options.SetIntraOpNumThreads(cpu_threads > 0 ? cpu_threads : 0);
  options.SetInterOpNumThreads(1);
  options.SetExecutionMode(ORT_SEQUENTIAL);
  // No memory patterns: the runtime would keep one allocation plan and its
  // block per input shape it meets, and the recogniser meets a new width on
  // almost every line; the worker grew for its first thousand requests and
  // peaked 60 MB higher on a 1920x1080 screenshot, for no measurable speed.
  options.DisableMemPattern();
  options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
  // The pool's threads sleep when a run ends instead of spinning for the
  // next: the detector's would otherwise take cores from the line lanes
  // that follow it, and a shared machine's other processes.
  options.AddConfigEntry(kOrtSessionOptionsConfigAllowIntraOpSpinning, "0");
  options.AddConfigEntry(kOrtSessionOptionsConfigUseEnvAllocators, "1");
  if (!blocked_layout) {
    options.AddConfigEntry(kOrtSessionOptionsDisableSpecifiedOptimizers, kBlockedLayoutOptimizer);
  }
  return options;
}

// True when the session's first output is a tensor of rank 4.
bool OutputsAMap(const Ort::Session& session) {
  if (session.GetOutputCount() == 0) return false;
  const Ort::TypeInfo info = session.GetOutputTypeInfo(0);
  if (info.GetONNXType() != ONNX_TYPE_TENSOR) return false;
  return info.GetTensorTypeAndShapeInfo().GetDimensionsCount() == kMapRank;
}

std::vector<std::string> Names(const Ort::Session& session, bool inputs) {
  Ort::AllocatorWithDefaultOptions allocator;
  std::vector<std::string> names;
  const size_t count = inputs ? session.GetInputCount() : session.GetOutputCount();
  for (size_t i = 0; i < count; ++i) {
    names.emplace_back(inputs ? session.GetInputNameAllocated(i, allocator).get()
                              : session.GetOutputNameAllocated(i, allocator).get());
  }
  return names;
}

}  // namespace

GraphRunner::~GraphRunner() = default;

std::string GraphRunner::RuntimeName() {
  return std::string("onnxruntime ") + Ort::GetVersionString();
}

std::shared_ptr<GraphRunner> GraphRunner::Load(const std::vector<unsigned char>& model,
                                               const std::string& model_file, int cpu_threads) {
  // Models exported at one size declare it; the runtime would refuse every
  // other image size unless the image dimensions are symbolic.
  std::vector<unsigned char> symbolic;
  if (!MakeImageDimsSymbolic(model, symbolic)) {
    throw InferenceError("model " + model_file + " is not an ONNX graph");
  }
  std::shared_ptr<GraphRunner> runner(new GraphRunner());
  runner->impl_ = std::make_shared<Impl>();
  runner->impl_->model_file = model_file;
  try {
    Ort::Session& session = runner->impl_->session;
    session =
        Ort::Session(Environment(), symbolic.data(), symbolic.size(), Options(cpu_threads, true));
    // The output's rank is known once the graph is loaded: a map-making
    // model is loaded again, without the blocked layout.
    if (OutputsAMap(session)) {
      session = Ort::Session(Environment(), symbolic.data(), symbolic.size(),
                             Options(cpu_threads, false));
    }
    runner->input_names_ = Names(runner->impl_->session, true);
    runner->output_names_ = Names(runner->impl_->session, false);
  } catch (const Ort::Exception& e) {
    throw InferenceError("cannot load model " + model_file + ": " + e.what());
  }
  if (runner->input_names_.empty() || runner->output_names_.empty()) {
    throw InferenceError("model " + model_file + " has no input or no output");
  }
  for (const auto& name : runner->output_names_) {
    runner->impl_->output_name_pointers.push_back(name.c_str());
  }
  return runner;
}

std::shared_ptr<GraphRunner> GraphRunner::ForAnotherThread() {
  // A session may run on several threads at once: share it.
  std::shared_ptr<GraphRunner> runner(new GraphRunner());
  runner->impl_ = impl_;
  runner->input_names_ = input_names_;
  runner->output_names_ = output_names_;
  return runner;
}

void GraphRunner::Run(const std::map<std::string, cv::Mat>& inputs,
                      std::map<std::string, cv::Mat>& outputs) {
  try {
    const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    std::vector<const char*> input_names;
    std::vector<Ort::Value> input_values;
    for (const auto& [name, blob] : inputs) {
      if (blob.empty() || blob.type() != CV_32F || !blob.isContinuous()) {
        throw InferenceError("model " + impl_->model_file + ": input " + name + " not set");
      }
      const std::vector<int64_t> shape(blob.size.p, blob.size.p + blob.dims);
      input_names.push_back(name.c_str());
      // The tensor views the blob's memory; the blob outlives the run.
      input_values.push_back(Ort::Value::CreateTensor<float>(
          memory, const_cast<float*>(blob.ptr<float>()), blob.total(), shape.data(), shape.size()));
    }
    // The last run's outputs go first: the detector's map (8 MB at
    // 1088 x 1920) would otherwise be held through the run.
    outputs.clear();
    std::vector<Ort::Value> results = impl_->session.Run(
        Ort::RunOptions{nullptr}, input_names.data(), input_values.data(), input_values.size(),
        impl_->output_name_pointers.data(), impl_->output_name_pointers.size());
    for (size_t i = 0; i < results.size() && i < output_names_.size(); ++i) {
      const auto info = results[i].GetTensorTypeAndShapeInfo();
      if (info.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) {
        throw InferenceError("model " + impl_->model_file + ": output " + output_names_[i] +
                             " is not float");
      }
      std::vector<int> dims;
      for (int64_t d : info.GetShape()) dims.push_back(static_cast<int>(d));
      if (dims.empty()) dims.push_back(1);  // a scalar
      cv::Mat result(static_cast<int>(dims.size()), dims.data(), CV_32F);
      if (result.total() > 0) {
        const float* data = results[i].GetTensorData<float>();
        std::copy(data, data + result.total(), result.ptr<float>());
      }
      outputs[output_names_[i]] = result;
    }
  } catch (const Ort::Exception& e) {
    throw InferenceError("model " + impl_->model_file + " failed to run: " + e.what());
  }
}

}  // namespace paddle_infer
