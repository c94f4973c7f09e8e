#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace paddle_infer {

// The runtime that executes a loaded ONNX graph: ONNX Runtime or OpenCV's DNN
// module, chosen when the project is built (KETRUN_INFERENCE). Batch 1, CPU,
// float tensors held as continuous cv::Mat of any rank.
class GraphRunner {
 public:
  // Loads the serialised model; `model_file` only names it in errors.
  // `cpu_threads` > 0 is the number of threads one run computes on, else the
  // runtime's default. Throws InferenceError when the model cannot be loaded.
  static std::shared_ptr<GraphRunner> Load(const std::vector<unsigned char>& model,
                                           const std::string& model_file, int cpu_threads);
  // The runtime's name and version, e.g. "onnxruntime 1.30.0".
  static std::string RuntimeName();

  ~GraphRunner();

  const std::vector<std::string>& InputNames() const { return input_names_; }
  const std::vector<std::string>& OutputNames() const { return output_names_; }

  // A runner for another thread: safe to Run at the same time as this one,
  // giving the same outputs. It shares the loaded graph where the runtime
  // allows concurrent runs, else it loads its own copy.
  std::shared_ptr<GraphRunner> ForAnotherThread();

  // Runs the graph on `inputs` (by name) and fills `outputs` with every graph
  // output, by name. Throws InferenceError when the run fails.
  void Run(const std::map<std::string, cv::Mat>& inputs, std::map<std::string, cv::Mat>& outputs);

  struct Impl;

 private:
  GraphRunner() = default;

  std::shared_ptr<Impl> impl_;
  std::vector<std::string> input_names_;
  std::vector<std::string> output_names_;
};

}  // namespace paddle_infer
