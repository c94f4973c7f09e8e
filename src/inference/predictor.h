#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include "inference/analysis_config.h"

namespace paddle_infer {

// A model that cannot be loaded or a run that fails.
class InferenceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Predictor;

// One input or output of a predictor, for one inference. Only float data.
class Tensor {
 public:
  void Reshape(const std::vector<int>& shape);
  template <typename T>
  void CopyFromCpu(const T* data);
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
void Tensor::CopyToCpu<float>(float* data) const;

// A loaded model: feed its inputs, run it, read its outputs. Batch 1, CPU.
class Predictor {
 public:
  std::vector<std::string> GetInputNames() const { return input_names_; }
  std::unique_ptr<Tensor> GetInputHandle(const std::string& name);
  bool Run();
  std::vector<std::string> GetOutputNames() const { return output_names_; }
  std::unique_ptr<Tensor> GetOutputHandle(const std::string& name);

 private:
  friend class Tensor;
  friend std::shared_ptr<Predictor> CreatePredictor(const paddle::AnalysisConfig& config);
  Predictor() = default;
  cv::Mat& Blob(const std::string& name, bool is_input);

  std::string model_file_;
  cv::dnn::Net net_;
  std::vector<std::string> input_names_;
  std::vector<std::string> output_names_;
  std::map<std::string, cv::Mat> inputs_;
  std::map<std::string, cv::Mat> outputs_;
};

// Loads the model the configuration names. Throws InferenceError, naming the
// model file and the reason, when it cannot.
std::shared_ptr<Predictor> CreatePredictor(const paddle::AnalysisConfig& config);

}  // namespace paddle_infer
