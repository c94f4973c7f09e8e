#pragma once

#include <array>
#include <vector>

#include <opencv2/core.hpp>

#include "utility/text_box.h"

namespace Ketrun {

// Four single-precision corners: top-left, top-right, bottom-right,
// bottom-left.
using CornerList = std::array<cv::Point2f, 4>;

// The detector's post-processing: turns the probability map and its dilated
// mask into text boxes, and maps those boxes onto the input image. Holds no
// state; every operation depends only on its arguments.
class TextBoxExtractor {
 public:
  // Candidate boxes in map coordinates (0 <= x <= map width,
  // 0 <= y <= map height), in the order of the mask's contours.
  std::vector<TextBox> ExtractBoxes(const cv::Mat& probability_map, const cv::Mat& dilated_mask,
                                    float box_thresh, float unclip_ratio,
                                    bool use_polygon_score) const;

  // Corners of `rect` ordered top-left, top-right, bottom-right, bottom-left;
  // `longer_side` receives the longer of its two sides.
  CornerList RectCorners(const cv::RotatedRect& rect, float& longer_side) const;

  // Mean probability inside the quadrilateral.
  float ScoreQuad(const CornerList& corners, const cv::Mat& probability_map) const;

  // Mean probability inside the contour.
  float ScorePolygon(const std::vector<cv::Point>& contour, const cv::Mat& probability_map) const;

  // Grows the quadrilateral outward by area * unclip_ratio / perimeter and
  // returns the minimum-area rectangle of the grown shape.
  cv::RotatedRect ExpandQuad(const CornerList& corners, float unclip_ratio) const;

  // The same four points ordered top-left, top-right, bottom-right,
  // bottom-left.
  TextBox OrderCorners(const TextBox& box) const;

  // Orders, rescales (dividing by the ratios) and clamps each box into
  // `image`, and keeps the boxes longer than 4 pixels along the top and the
  // left edge. Only the size of `image` is read.
  std::vector<TextBox> MapBoxesToImage(const std::vector<TextBox>& boxes, float ratio_h,
                                       float ratio_w, const cv::Mat& image) const;
};

}  // namespace Ketrun
