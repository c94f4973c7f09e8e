#pragma once

#include <opencv2/core.hpp>

namespace Ketrun {

// Lays an interleaved 32-bit float image out as planes, one per channel,
// each row-major, into a caller-owned buffer of channels x rows x cols floats.
class Permute {
 public:
  virtual void Apply(const cv::Mat& img, float* data);
};

}  // namespace Ketrun
