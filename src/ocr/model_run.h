#pragma once

#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "inference/inference_api.h"
#include "preprocess/normalize.h"
#include "preprocess/permute.h"

namespace Ketrun {

// Normalises the resized image in place and lays it out as the planar float
// input of a model: 3 x rows x cols values, one channel plane after another.
std::vector<float> MakeModelInput(cv::Mat& resized, Normalize& normalizer, Permute& permuter,
                                  const std::vector<float>& mean, const std::vector<float>& scale,
                                  bool scale_to_unit);

// One inference, the same for every model: feeds the planar 1 x 3 x rows x cols
// input to the first input, runs, and reads the first output into `output`
// (flat) and its dimensions into `shape`.
void RunModel(paddle_infer::Predictor& predictor, const std::vector<float>& input, int rows,
              int cols, std::vector<float>& output, std::vector<int>& shape);

}  // namespace Ketrun
