#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace Ketrun {

// Recogniser input: scales a line image to the target height; its width is
// trunc(32 x wh_ratio), with a grey (127) fill on the right when the scaled
// line is narrower. The target width of the shape is not read.
class CrnnResizeImg {
 public:
  // `rec_image_shape` is {channels, height, width}.
  virtual void Apply(const cv::Mat& img, cv::Mat& resize_img, float wh_ratio,
                     const std::vector<int>& rec_image_shape);
};

}  // namespace Ketrun
