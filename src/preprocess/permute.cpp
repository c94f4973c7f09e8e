#include "preprocess/permute.h"

#include <cstddef>

namespace Ketrun {

void Permute::Apply(const cv::Mat& img, float* data) {
  const int rows = img.rows;
  const int cols = img.cols;
  const std::size_t plane = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
  for (int c = 0; c < img.channels(); ++c) {
    // A header over the caller's buffer, not a copy. extractChannel writes through it only because
    // size and type already match; an image that is not 32-bit float would make it allocate
    // elsewhere and leave data unwritten.
    cv::Mat target(rows, cols, CV_32FC1, data + static_cast<std::size_t>(c) * plane);
    cv::extractChannel(img, target, c);
  }
}

}  // namespace Ketrun
