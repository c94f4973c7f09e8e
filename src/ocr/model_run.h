#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "inference/inference_api.h"
#include "preprocess/model_input.h"

namespace Ketrun {

// One inference, the same for every model: writes `resized` into the first
// input (1 x channels x rows x cols) as WriteModelInput does, runs, and reads
// the first output into `output` (flat) and its dimensions into `shape`.
void RunModel(paddle_infer::Predictor& predictor, const cv::Mat& resized, Normalize& normalizer,
              Permute& permuter, const std::vector<float>& mean, const std::vector<float>& scale,
              bool scale_to_unit, std::vector<float>& output, std::vector<int>& shape);

}  // namespace Ketrun
