#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "inference/analysis_config.h"
#include "inference/inference_error.h"

namespace paddle_infer {

class GraphRunner;

class Predictor;

// One input or output of a predictor, for one inference. Only float data.
class Tensor {
 public:
  void Reshape(const std::vector<int>& shape);
  template <typename T>
  void CopyFromCpu(const T* data);
  // The input's own memory, to fill in place instead of CopyFromCpu: as many
  // values as the last Reshape gave, valid until the next Reshape.
  template <typename T>
  T* mutable_data();
  template <typename T>
  void CopyToCpu(T* data) const;
  std::vector<int> shape() const;

 private:
  friend class Predictor;
  Tensor(Predictor* owner, std::string name, bool is_input);
  cv::Mat& Blob() const;

  Predictor* owner_;
  std::string name_;
  bool is_input_;
};

template <>
void Tensor::CopyFromCpu<float>(const float* data);
template <>
float* Tensor::mutable_data<float>();
template <>
void Tensor::CopyToCpu<float>(float* data) const;

// A loaded model: feed its inputs, run it, read its outputs. Batch 1, CPU.
// One predictor is used by one thread at a time; Clone gives another thread
// its own.
class Predictor {
 public:
  ~Predictor();
  std::vector<std::string> GetInputNames() const { return input_names_; }
  std::unique_ptr<Tensor> GetInputHandle(const std::string& name);
  // Throws InferenceError, naming the model file, when the run fails.
  bool Run();
  std::vector<std::string> GetOutputNames() const { return output_names_; }
  std::unique_ptr<Tensor> GetOutputHandle(const std::string& name);

  // A predictor of the same model with the same settings and tensors of its
  // own, which may run at the same time as this one on another thread and
  // gives the same outputs. Throws InferenceError when the model cannot be
  // loaded again.
  std::unique_ptr<Predictor> Clone();

 private:
  friend class Tensor;
  friend std::shared_ptr<Predictor> CreatePredictor(const paddle::AnalysisConfig& config);
  Predictor() = default;
  cv::Mat& Blob(const std::string& name, bool is_input);

  std::string model_file_;
  std::shared_ptr<GraphRunner> runner_;
  std::vector<std::string> input_names_;
  std::vector<std::string> output_names_;
  std::map<std::string, cv::Mat> inputs_;
  std::map<std::string, cv::Mat> outputs_;
};

// Loads the model the configuration names. Throws InferenceError, naming the
// model file and the reason, when it cannot.
std::shared_ptr<Predictor> CreatePredictor(const paddle::AnalysisConfig& config);

// The runtime the models run on, with its version, e.g. "onnxruntime 1.30.0".
std::string RuntimeName();

// The threads this machine runs at once (at least 1): a predictor computes
// on at most this many, whatever its configuration asks.
int HardwareThreads();

}  // namespace paddle_infer
