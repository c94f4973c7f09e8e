#include "ocr/model_run.h"

#include <functional>
#include <numeric>

namespace Ketrun {

std::vector<float> MakeModelInput(cv::Mat& resized, Normalize& normalizer, Permute& permuter,
                                  const std::vector<float>& mean, const std::vector<float>& scale,
                                  bool scale_to_unit) {
  normalizer.Apply(resized, mean, scale, scale_to_unit);
  std::vector<float> input(3 * static_cast<size_t>(resized.rows) * resized.cols, 0.0f);
  permuter.Apply(resized, input.data());
  return input;
}

void RunModel(paddle_infer::Predictor& predictor, const std::vector<float>& input, int rows,
              int cols, std::vector<float>& output, std::vector<int>& shape) {
  const auto input_names = predictor.GetInputNames();
  auto input_tensor = predictor.GetInputHandle(input_names[0]);
  input_tensor->Reshape({1, 3, rows, cols});
  input_tensor->CopyFromCpu(input.data());
  predictor.Run();

  const auto output_names = predictor.GetOutputNames();
  auto output_tensor = predictor.GetOutputHandle(output_names[0]);
  shape = output_tensor->shape();
  const size_t count =
      shape.empty() ? 0
                    : static_cast<size_t>(std::accumulate(shape.begin(), shape.end(), int64_t{1},
                                                          std::multiplies<int64_t>()));
  output.assign(count, 0.0f);
  output_tensor->CopyToCpu(output.data());
}

}  // namespace Ketrun
