#pragma once

#include <opencv2/core.hpp>

namespace Ketrun {

// Detector input: scales an image down so that its larger side is at most
// `max_side_len`, then snaps both sides to multiples of 32 (at least 32).
class ResizeImgType0 {
 public:
  // Writes the resized image to `resize_img` and the ratios resized / source
  // of height and width to `ratio_h` and `ratio_w`.
  virtual void Apply(const cv::Mat& img, cv::Mat& resize_img, int max_side_len, float& ratio_h,
                     float& ratio_w);
};

}  // namespace Ketrun
