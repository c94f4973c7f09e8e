#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "preprocess/normalize.h"
#include "preprocess/permute.h"

namespace Ketrun {

// Writes `resized` as the planar float input of a model into `data`:
// channels x rows x cols values, one channel plane after another, each
// channel i of a value v mapped to (v' - mean[i]) * scale[i] (v' is v / 255
// with `scale_to_unit`, else v). The same values as Normalize then Permute of
// the whole image, one channel at a time: no float copy of the image is made.
void WriteModelInput(const cv::Mat& resized, Normalize& normalizer, Permute& permuter,
                     const std::vector<float>& mean, const std::vector<float>& scale,
                     bool scale_to_unit, float* data);

}  // namespace Ketrun
