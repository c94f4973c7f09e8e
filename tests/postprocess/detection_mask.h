#pragma once

#include <opencv2/imgproc.hpp>

namespace Ketrun {
namespace test_support {

// The mask the detector hands to box extraction: pixels above `threshold`
// set to 255, then dilated with a 2 x 2 block.
inline cv::Mat DilatedMask(const cv::Mat& probability_map, double threshold) {
  cv::Mat binary;
  cv::threshold(probability_map, binary, threshold, 255.0, cv::THRESH_BINARY);
  cv::Mat mask;
  binary.convertTo(mask, CV_8UC1);
  cv::Mat dilated;
  cv::dilate(mask, dilated, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2, 2)));
  return dilated;
}

}  // namespace test_support
}  // namespace Ketrun
