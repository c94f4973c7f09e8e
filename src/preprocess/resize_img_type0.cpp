/*
 * Shrinks an oversized image by one common ratio, then snaps each side separately, so the
 * proportions can shift slightly; smaller images are snapped too.
 */
#include "preprocess/resize_img_type0.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace Ketrun {

namespace {

// Nearest multiple of 32, halves away from zero, never below 32.
int SnapTo32(int side) {
  // A side of 79 gives 2.47 and becomes 64, while 80 gives 2.5 and becomes 96. Rounding up can
  // pass the limit: a side reduced to 976 ends as 992.
  int snapped = static_cast<int>(std::round(static_cast<float>(side) * 0.03125f) * 32.0f);
  return std::max(snapped, 32);
}

}  // namespace

void ResizeImgType0::Apply(const cv::Mat& img, cv::Mat& resize_img, int max_side_len,
                           float& ratio_h, float& ratio_w) {
  const int h = img.rows;
  const int w = img.cols;
  const int larger = std::max(h, w);

  float ratio = 1.0f;
  if (larger > max_side_len) {
    ratio = static_cast<float>(max_side_len) / static_cast<float>(larger);
  }

  const int resize_h = SnapTo32(static_cast<int>(static_cast<float>(h) * ratio));
  const int resize_w = SnapTo32(static_cast<int>(static_cast<float>(w) * ratio));

  cv::resize(img, resize_img, cv::Size(resize_w, resize_h), 0, 0, cv::INTER_LINEAR);

  // Taken from the snapped sizes rather than from ratio, since snapping changes each side by its
  // own amount and boxes are later divided by these values to return to the source image.
  ratio_h = static_cast<float>(resize_h) / static_cast<float>(h);
  ratio_w = static_cast<float>(resize_w) / static_cast<float>(w);
}

}  // namespace Ketrun
