#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace Ketrun {

// Converts an image in place to 32-bit float and maps every value v of
// channel i to (v' - mean[i]) * scale[i], where v' is v / 255 when
// `scale_to_unit` is set and v otherwise.
class Normalize {
 public:
  virtual void Apply(cv::Mat& img, const std::vector<float>& mean, const std::vector<float>& scale,
                     bool scale_to_unit);
};

}  // namespace Ketrun
