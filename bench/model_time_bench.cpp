// ketrun-model-time: milliseconds per run of one model on this build's
// inference backend, as the engine loads and runs it.
//
//   ketrun-model-time --model_dir=DIR --sizes=32x320,1088x1920 [--threads=1] [--runs=20]
//
// Each size (rows x columns of a 1 x 3 x H x W input of fixed pseudo-random
// values) is run twice to warm up, then --runs times in turn with the others;
// prints one line per size: "<runtime> <H>x<W> threads <n> median <ms> min <ms>".
// Used by bench/model_candidates.py to time untrained candidate models in
// both backends.

#include <gflags/gflags.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <sstream>
#include <vector>

#include "inference/inference_api.h"

DEFINE_string(model_dir, "", "Folder holding inference.pdmodel and inference.pdiparams");
DEFINE_string(sizes, "32x320", "Comma-separated input sizes, rows x columns");
DEFINE_int32(threads, 1, "Threads of the predictor");
DEFINE_int32(runs, 20, "Timed runs per size");

namespace {

using Clock = std::chrono::steady_clock;

struct Size {
  int rows = 0, cols = 0;
  std::vector<double> ms;
};

bool ParseSizes(const std::string& list, std::vector<Size>& sizes) {
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ',');) {
    Size s;
    char x = 0;
    std::stringstream one(item);
    if (!(one >> s.rows >> x >> s.cols) || x != 'x' || s.rows <= 0 || s.cols <= 0) return false;
    sizes.push_back(s);
  }
  return !sizes.empty();
}

double RunOnce(paddle_infer::Predictor& predictor, const Size& size) {
  std::vector<float> input(3 * static_cast<size_t>(size.rows) * size.cols);
  for (size_t i = 0; i < input.size(); ++i) input[i] = std::sin(0.37f * static_cast<float>(i));
  const auto start = Clock::now();
  auto in = predictor.GetInputHandle(predictor.GetInputNames()[0]);
  in->Reshape({1, 3, size.rows, size.cols});
  in->CopyFromCpu(input.data());
  predictor.Run();
  auto out = predictor.GetOutputHandle(predictor.GetOutputNames()[0]);
  const std::vector<int> shape = out->shape();
  size_t count = 1;
  for (int d : shape) count *= static_cast<size_t>(d);
  std::vector<float> output(count);
  out->CopyToCpu(output.data());
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  gflags::SetUsageMessage(
      "ketrun-model-time --model_dir=DIR --sizes=HxW,... [--threads=N] [--runs=N]");
  gflags::ParseCommandLineFlags(&argc, &argv, true);
  std::vector<Size> sizes;
  if (FLAGS_model_dir.empty() || !ParseSizes(FLAGS_sizes, sizes) || FLAGS_runs < 1) {
    std::cerr << "ketrun-model-time: need --model_dir, --sizes=HxW,... and --runs >= 1\n";
    return 2;
  }
  paddle::AnalysisConfig config;
  config.SetModel(FLAGS_model_dir + "/inference.pdmodel", FLAGS_model_dir + "/inference.pdiparams");
  config.DisableGpu();
  config.SetCpuMathLibraryNumThreads(FLAGS_threads);
  std::shared_ptr<paddle_infer::Predictor> predictor;
  try {
    predictor = paddle_infer::CreatePredictor(config);
    for (const auto& s : sizes) {
      RunOnce(*predictor, s);
      RunOnce(*predictor, s);
    }
    for (int r = 0; r < FLAGS_runs; ++r) {
      for (auto& s : sizes) s.ms.push_back(RunOnce(*predictor, s));
    }
  } catch (const paddle_infer::InferenceError& e) {
    std::cerr << "ketrun-model-time: " << e.what() << "\n";
    return 1;
  }
  for (auto& s : sizes) {
    std::sort(s.ms.begin(), s.ms.end());
    std::cout << paddle_infer::RuntimeName() << " " << s.rows << "x" << s.cols << " threads "
              << FLAGS_threads << " median " << s.ms[s.ms.size() / 2] << " min " << s.ms.front()
              << "\n";
  }
  return 0;
}
