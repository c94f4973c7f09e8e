/*
 * Derives the output width from wh_ratio alone, fits the line into it at the requested height, and
 * fills what remains on the right.
 */
#include "preprocess/crnn_resize_img.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

namespace Ketrun {

void CrnnResizeImg::Apply(const cv::Mat& img, cv::Mat& resize_img, float wh_ratio,
                          const std::vector<int>& rec_image_shape) {
  const int img_h = rec_image_shape[1];
  // The width follows the model's nominal height of 32, whatever height is asked for.
  const int target_w = static_cast<int>(32.0f * wh_ratio);

  const float ratio = static_cast<float>(img.cols) / static_cast<float>(img.rows);
  const float scaled_w = std::ceil(ratio * static_cast<float>(img_h));
  // With img_h 48 and wh_ratio 10, target_w is 320: a 100 x 20 line scales to 240 and gets 80 grey
  // columns, while a 200 x 20 line would need 480 and is squeezed to 320.
  const int resize_w =
      scaled_w > static_cast<float>(target_w) ? target_w : static_cast<int>(scaled_w);

  cv::resize(img, resize_img, cv::Size(resize_w, img_h), 0, 0, cv::INTER_LINEAR);
  // The cap keeps this border width from going negative; at zero the image keeps its size.
  cv::copyMakeBorder(resize_img, resize_img, 0, 0, 0, target_w - resize_w, cv::BORDER_CONSTANT,
                     cv::Scalar(127, 127, 127, 0));
}

}  // namespace Ketrun
