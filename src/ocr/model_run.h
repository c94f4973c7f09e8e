#pragma once

#include <memory>
#include <vector>

#include "inference/inference_api.h"

namespace Ketrun {

// One inference, the same for every model: feeds the planar 1 x 3 x rows x cols
// input to the first input, runs, and reads the first output into `output`
// (flat) and its dimensions into `shape`.
void RunModel(paddle_infer::Predictor& predictor, const std::vector<float>& input, int rows,
              int cols, std::vector<float>& output, std::vector<int>& shape);

}  // namespace Ketrun
