/*
 * Scores a candidate region by the average probability inside it. ScoreQuad passes the four float
 * corners of a rectangle and ScorePolygon the integer contour points to the same template, which
 * fills the shape into a small mask and averages the map under it. Working on the bounding window
 * keeps the cost tied to the region's size, not the map's.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "postprocess/text_box_extractor.h"

namespace Ketrun {
namespace {

int ClampIndex(int value, int last) {
  if (value > last) return last;
  if (value < 0) return 0;
  return value;
}

// Mean of the probability map inside the polygon `points`, computed over the
// polygon's bounding window clamped into the map. Window bounds come from the
// floor / ceiling of the coordinates, polygon vertices from their truncation.
template <typename Point>
float MeanInsidePolygon(const Point* points, int count, const cv::Mat& probability_map) {
  const int width = probability_map.cols;
  const int height = probability_map.rows;
  if (count == 0) return 0.0f;

  float min_x = static_cast<float>(points[0].x);
  float max_x = min_x;
  float min_y = static_cast<float>(points[0].y);
  float max_y = min_y;
  for (int i = 1; i < count; ++i) {
    min_x = std::min(min_x, static_cast<float>(points[i].x));
    max_x = std::max(max_x, static_cast<float>(points[i].x));
    min_y = std::min(min_y, static_cast<float>(points[i].y));
    max_y = std::max(max_y, static_cast<float>(points[i].y));
  }
  // Floor and ceiling make the window cover fractional corners: x from 2.3 to 7.6 gives columns 2
  // to 8. In a map 8 columns wide the end is clamped to 7, leaving 6 columns.
  const int xmin = ClampIndex(static_cast<int>(std::floor(min_x)), width - 1);
  const int xmax = ClampIndex(static_cast<int>(std::ceil(max_x)), width - 1);
  const int ymin = ClampIndex(static_cast<int>(std::floor(min_y)), height - 1);
  const int ymax = ClampIndex(static_cast<int>(std::ceil(max_y)), height - 1);

  cv::Mat mask = cv::Mat::zeros(ymax - ymin + 1, xmax - xmin + 1, CV_8UC1);
  std::vector<cv::Point> polygon;
  polygon.reserve(count);
  for (int i = 0; i < count; ++i) {
    // Vertices are shifted to the window's origin but not clamped; fillPoly clips whatever falls
    // outside the mask.
    polygon.emplace_back(static_cast<int>(points[i].x) - xmin,
                         static_cast<int>(points[i].y) - ymin);
  }
  const cv::Point* polygons[] = {polygon.data()};
  const int sizes[] = {count};
  // The fill includes the outline, so border pixels count toward the mean and a shape flattened to
  // a line still covers pixels.
  cv::fillPoly(mask, polygons, sizes, 1, cv::Scalar(1), cv::LINE_8, 0);

  cv::Mat window;
  // The same bounds as for the mask, because cv::mean needs both to have equal size.
  probability_map(cv::Rect(xmin, ymin, xmax - xmin + 1, ymax - ymin + 1)).copyTo(window);
  return static_cast<float>(cv::mean(window, mask)[0]);
}

}  // namespace

float TextBoxExtractor::ScoreQuad(const CornerList& corners, const cv::Mat& probability_map) const {
  return MeanInsidePolygon(corners.data(), static_cast<int>(corners.size()), probability_map);
}

float TextBoxExtractor::ScorePolygon(const std::vector<cv::Point>& contour,
                                     const cv::Mat& probability_map) const {
  return MeanInsidePolygon(contour.data(), static_cast<int>(contour.size()), probability_map);
}

}  // namespace Ketrun
