#include "ocr/model_run.h"

#include <functional>
#include <numeric>

namespace Ketrun {

void RunModel(paddle_infer::Predictor& predictor, const cv::Mat& resized, Normalize& normalizer,
              Permute& permuter, const std::vector<float>& mean, const std::vector<float>& scale,
              bool scale_to_unit, std::vector<float>& output, std::vector<int>& shape) {
  const auto input_names = predictor.GetInputNames();
  auto input_tensor = predictor.GetInputHandle(input_names[0]);
  input_tensor->Reshape({1, resized.channels(), resized.rows, resized.cols});
  // Written in place: the detector's input is 25 MB at 1088 x 1920, and a
  // copy of it beside the predictor's (or a float copy of the image) set the
  // worker's peak.
  WriteModelInput(resized, normalizer, permuter, mean, scale, scale_to_unit,
                  input_tensor->mutable_data<float>());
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
