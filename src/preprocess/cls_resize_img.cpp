/*
 * Scales to the target height first, caps the width, and pads only when the line stays narrower,
 * so the output is always img_h x img_w.
 */
#include "preprocess/cls_resize_img.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

namespace Ketrun {

void ClsResizeImg::Apply(const cv::Mat& img, cv::Mat& resize_img,
                         const std::vector<int>& rec_image_shape) {
  const int img_h = rec_image_shape[1];
  const int img_w = rec_image_shape[2];

  const float ratio = static_cast<float>(img.cols) / static_cast<float>(img.rows);
  const float scaled_w = std::ceil(ratio * static_cast<float>(img_h));
  const int resize_w = scaled_w > static_cast<float>(img_w) ? img_w : static_cast<int>(scaled_w);

  cv::resize(img, resize_img, cv::Size(resize_w, img_h), 0, 0, cv::INTER_LINEAR);
  if (resize_w < img_w) {
    cv::copyMakeBorder(resize_img, resize_img, 0, 0, 0, img_w - resize_w, cv::BORDER_CONSTANT,
                       cv::Scalar(0));
  }
}

}  // namespace Ketrun
