// The OpenCV DNN backend of GraphRunner.
#include "inference/graph_runner.h"

#include <mutex>

#include <opencv2/dnn.hpp>

#include "inference/inference_error.h"
#include "inference/onnx_graph_names.h"

namespace paddle_infer {

struct GraphRunner::Impl {
  std::shared_ptr<const std::vector<unsigned char>> model;
  std::string model_file;
  int cpu_threads = 0;
  cv::dnn::Net net;
};

namespace {

cv::dnn::Net ReadNet(const std::vector<unsigned char>& model, const std::string& model_file) {
  cv::dnn::Net net;
  try {
    net = cv::dnn::readNetFromONNX(model);
    net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
  } catch (const cv::Exception& e) {
    throw InferenceError("cannot load model " + model_file + ": " + e.err);
  }
  if (net.empty()) throw InferenceError("cannot load model " + model_file);
  return net;
}

// OpenCV's thread count is process-wide, so each runner sets its own before
// it computes: the detector's threads are not the single thread of the line
// readers loaded after it. Runners of different counts take turns (the engine
// never runs them at the same time); those of one count may run together.
void UseThreads(int cpu_threads) {
  static std::mutex mutex;
  static int current = 0;                                 // 0: not set by us yet
  const int wanted = cpu_threads > 0 ? cpu_threads : -1;  // -1: OpenCV's default
  std::lock_guard<std::mutex> lock(mutex);
  if (current != wanted) {
    cv::setNumThreads(wanted);
    current = wanted;
  }
}

}  // namespace

GraphRunner::~GraphRunner() = default;

std::string GraphRunner::RuntimeName() { return "opencv-dnn " CV_VERSION; }

std::shared_ptr<GraphRunner> GraphRunner::Load(const std::vector<unsigned char>& model,
                                               const std::string& model_file, int cpu_threads) {
  std::shared_ptr<GraphRunner> runner(new GraphRunner());
  if (!ReadOnnxGraphNames(model, runner->input_names_, runner->output_names_)) {
    throw InferenceError("model " + model_file + " is not an ONNX graph");
  }
  runner->impl_ = std::make_shared<Impl>();
  runner->impl_->model = std::make_shared<const std::vector<unsigned char>>(model);
  runner->impl_->model_file = model_file;
  runner->impl_->cpu_threads = cpu_threads;
  runner->impl_->net = ReadNet(model, model_file);
  return runner;
}

std::shared_ptr<GraphRunner> GraphRunner::ForAnotherThread() {
  // A net is not safe for concurrent use: the other thread gets its own.
  std::shared_ptr<GraphRunner> runner(new GraphRunner());
  runner->input_names_ = input_names_;
  runner->output_names_ = output_names_;
  runner->impl_ = std::make_shared<Impl>();
  runner->impl_->model = impl_->model;
  runner->impl_->model_file = impl_->model_file;
  runner->impl_->cpu_threads = impl_->cpu_threads;
  runner->impl_->net = ReadNet(*impl_->model, impl_->model_file);
  return runner;
}

void GraphRunner::Run(const std::map<std::string, cv::Mat>& inputs,
                      std::map<std::string, cv::Mat>& outputs) {
  UseThreads(impl_->cpu_threads);
  try {
    for (const auto& [name, blob] : inputs) impl_->net.setInput(blob, name);
    std::vector<cv::Mat> results;
    impl_->net.forward(results, output_names_);
    outputs.clear();
    for (size_t i = 0; i < results.size() && i < output_names_.size(); ++i) {
      cv::Mat result = results[i];
      if (result.type() != CV_32F) result.convertTo(result, CV_32F);
      outputs[output_names_[i]] = result.isContinuous() ? result : result.clone();
    }
  } catch (const cv::Exception& e) {
    throw InferenceError("model " + impl_->model_file + " failed to run: " + e.err);
  }
}

}  // namespace paddle_infer
