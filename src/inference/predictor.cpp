/*
 * Runs an ONNX model through named float tensors that the predictor keeps. CreatePredictor checks
 * both files, loads a GraphRunner and takes the tensor names from it. A Tensor holds no data: it
 * finds its blob in the owner's maps by name and direction at each call. An input is therefore
 * reshaped, then filled, and output handles have something to copy only after Run. Handles keep a
 * raw pointer to their owner, so the predictor must outlive them.
 */
#include "inference/predictor.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "inference/graph_runner.h"
#include "inference/onnx_graph_names.h"

namespace paddle_infer {

namespace {

bool ReadFile(const std::string& path, std::vector<unsigned char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool FileExists(const std::string& path) { return static_cast<bool>(std::ifstream(path)); }

size_t ElementCount(const cv::Mat& blob) { return blob.empty() ? 0 : blob.total(); }

}  // namespace

// --- Tensor ---

Tensor::Tensor(Predictor* owner, std::string name, bool is_input)
    : owner_(owner), name_(std::move(name)), is_input_(is_input) {}

// Looked up anew at each call because a run clears the output map: a reference kept across Run
// would dangle, while the handle stays usable.
cv::Mat& Tensor::Blob() const { return owner_->Blob(name_, is_input_); }

void Tensor::Reshape(const std::vector<int>& shape) {
  if (!is_input_) throw InferenceError("output tensor " + name_ + " cannot be reshaped");
  if (shape.empty()) throw InferenceError("tensor " + name_ + ": empty shape");
  for (int d : shape) {
    if (d <= 0) throw InferenceError("tensor " + name_ + ": non-positive dimension");
  }
  // Reached only with a valid shape, so a refused one leaves the old blob as it was.
  Blob().create(static_cast<int>(shape.size()), shape.data(), CV_32F);
}

template <>
void Tensor::CopyFromCpu<float>(const float* data) {
  cv::Mat& blob = Blob();
  if (!is_input_ || blob.empty()) throw InferenceError("tensor " + name_ + ": not reshaped");
  // The caller's array must hold as many floats as the last Reshape gave: {1, 3, 48, 192} takes
  // 27648.
  std::memcpy(blob.ptr<float>(), data, ElementCount(blob) * sizeof(float));
}

template <>
float* Tensor::mutable_data<float>() {
  cv::Mat& blob = Blob();
  if (!is_input_ || blob.empty()) throw InferenceError("tensor " + name_ + ": not reshaped");
  return blob.ptr<float>();
}

template <>
void Tensor::CopyToCpu<float>(float* data) const {
  const cv::Mat& blob = Blob();
  // Before the first run the blob is empty and the caller's array is left untouched.
  if (blob.empty()) return;
  // One flat copy is enough because GraphRunner::Run stores its results as continuous CV_32F
  // blobs.
  std::memcpy(data, blob.ptr<float>(), ElementCount(blob) * sizeof(float));
}

std::vector<int> Tensor::shape() const {
  const cv::Mat& blob = Blob();
  if (blob.empty()) return {};
  return std::vector<int>(blob.size.p, blob.size.p + blob.dims);
}

// --- Predictor ---

cv::Mat& Predictor::Blob(const std::string& name, bool is_input) {
  return is_input ? inputs_[name] : outputs_[name];
}

std::unique_ptr<Tensor> Predictor::GetInputHandle(const std::string& name) {
  return std::unique_ptr<Tensor>(new Tensor(this, name, true));
}

std::unique_ptr<Tensor> Predictor::GetOutputHandle(const std::string& name) {
  return std::unique_ptr<Tensor>(new Tensor(this, name, false));
}

Predictor::~Predictor() = default;

bool Predictor::Run() {
  runner_->Run(inputs_, outputs_);
  // Failure arrives as an exception from the runner, so a call that returns has succeeded.
  return true;
}

std::unique_ptr<Predictor> Predictor::Clone() {
  // The tensors are not copied: the clone starts with empty maps, and its inputs need their own
  // Reshape and values.
  std::unique_ptr<Predictor> clone(new Predictor());
  clone->model_file_ = model_file_;
  clone->runner_ = runner_->ForAnotherThread();
  clone->input_names_ = input_names_;
  clone->output_names_ = output_names_;
  return clone;
}

std::shared_ptr<Predictor> CreatePredictor(const paddle::AnalysisConfig& config) {
  const std::string& model_file = config.program_file();
  std::vector<unsigned char> bytes;
  if (!ReadFile(model_file, bytes)) throw InferenceError("cannot read model " + model_file);
  // The weights file is reserved: the graph carries its own weights.
  if (!FileExists(config.params_file())) {
    throw InferenceError("cannot read model weights " + config.params_file());
  }
  std::vector<std::string> inputs, outputs;
  if (!ReadOnnxGraphNames(bytes, inputs, outputs)) {
    throw InferenceError("model " + model_file + " is not an ONNX graph");
  }

  std::shared_ptr<Predictor> predictor(new Predictor());
  predictor->model_file_ = model_file;
  // The runtime computes on the CPU whatever the configuration asks, on at
  // most as many threads as the machine runs at once.
  const int threads =
      config.use_gpu() ? 0 : std::min(config.cpu_math_library_num_threads(), HardwareThreads());
  // On a machine of 4 threads a request for 8 gives 4. The 0 used when a GPU is asked for makes
  // the runner take OpenCV's default count.
  predictor->runner_ = GraphRunner::Load(bytes, model_file, threads);
  predictor->input_names_ = predictor->runner_->InputNames();
  predictor->output_names_ = predictor->runner_->OutputNames();
  return predictor;
}

std::string RuntimeName() { return GraphRunner::RuntimeName(); }

// hardware_concurrency() may return 0 when the count is unknown; without the lower bound the cap
// in CreatePredictor would become 0, which the runner reads as OpenCV's default.
int HardwareThreads() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

}  // namespace paddle_infer
