#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace Ketrun {

// Classifier input: scales a line image to the target height, keeping its
// proportions up to the target width, and pads it with black on the right to
// exactly the target width.
class ClsResizeImg {
 public:
  // `rec_image_shape` is {channels, height, width}.
  virtual void Apply(const cv::Mat& img, cv::Mat& resize_img,
                     const std::vector<int>& rec_image_shape);
};

}  // namespace Ketrun
