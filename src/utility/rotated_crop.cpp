/*
 * Cuts the bounding rectangle of a box out of the image, moves the corners into that cutout, and
 * warps the quadrilateral onto an upright rectangle. Tall results are then turned to lie flat.
 */
#include "utility/rotated_crop.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace Ketrun {

namespace {

// Truncates: an edge from (0, 0) to (10, 5) measures 11.18 and counts as 11.
int EdgeLength(const std::vector<int>& from, const std::vector<int>& to) {
  const double dx = static_cast<double>(from[0] - to[0]);
  const double dy = static_cast<double>(from[1] - to[1]);
  return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

}  // namespace

cv::Mat CropTextRegion(const cv::Mat& image, TextBox box) {
  const auto [min_x, max_x] = std::minmax({box[0][0], box[1][0], box[2][0], box[3][0]});
  const auto [min_y, max_y] = std::minmax({box[0][1], box[1][1], box[2][1], box[3][1]});
  if (max_x == min_x || max_y == min_y) {
    return cv::Mat();
  }

  // The region is copied out, so nothing below can touch the caller's pixels.
  cv::Mat region;
  // The right and bottom edges are exclusive, so a corner may equal the image's width or height.
  // Anything further out, or negative, makes OpenCV throw.
  image(cv::Rect(min_x, min_y, max_x - min_x, max_y - min_y)).copyTo(region);

  // The warp reads from the cutout, so the corners must be relative to its origin; box is a
  // by-value copy and the caller's corners stay as they were.
  for (auto& corner : box) {
    corner[0] -= min_x;
    corner[1] -= min_y;
  }

  const int width = EdgeLength(box[0], box[1]);
  const int height = EdgeLength(box[0], box[3]);

  const cv::Point2f corners[4] = {
      cv::Point2f(static_cast<float>(box[0][0]), static_cast<float>(box[0][1])),
      cv::Point2f(static_cast<float>(box[1][0]), static_cast<float>(box[1][1])),
      cv::Point2f(static_cast<float>(box[2][0]), static_cast<float>(box[2][1])),
      cv::Point2f(static_cast<float>(box[3][0]), static_cast<float>(box[3][1]))};
  // Same order as corners, since the transform pairs the points by index.
  const cv::Point2f upright[4] = {
      cv::Point2f(0.0f, 0.0f), cv::Point2f(static_cast<float>(width), 0.0f),
      cv::Point2f(static_cast<float>(width), static_cast<float>(height)),
      cv::Point2f(0.0f, static_cast<float>(height))};
  const cv::Mat transform = cv::getPerspectiveTransform(corners, upright, cv::DECOMP_LU);

  cv::Mat straight;
  // Target pixels whose source lies outside the cutout turn black.
  cv::warpPerspective(region, straight, transform, cv::Size(width, height), cv::INTER_LINEAR,
                      cv::BORDER_CONSTANT, cv::Scalar(0));

  // A crop 30 wide is turned from a height of 45 on; at 44 it stays upright.
  if (static_cast<double>(straight.rows) >= static_cast<double>(straight.cols) * 1.5) {
    cv::Mat turned;
    cv::transpose(straight, turned);
    // Transposing and then flipping top to bottom makes the counter-clockwise quarter turn;
    // flipping left to right instead would turn it clockwise.
    cv::flip(turned, turned, 0);
    return turned;
  }
  return straight;
}

}  // namespace Ketrun
