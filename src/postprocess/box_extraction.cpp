/*
 * Turns a binary mask into text boxes in probability-map coordinates. Each contour is reduced to
 * its minimum-area rectangle, scored against the map, expanded by ExpandQuad and reduced to
 * ordered corners again. Size checks before and after the expansion and the score threshold each
 * drop a candidate without affecting the others. Geometry stays in mask pixels until the last step
 * scales the corners.
 */
#include <algorithm>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "postprocess/box_constants.h"
#include "postprocess/map_coordinates.h"
#include "postprocess/text_box_extractor.h"

namespace Ketrun {

using namespace box_constants;

std::vector<TextBox> TextBoxExtractor::ExtractBoxes(const cv::Mat& probability_map,
                                                    const cv::Mat& dilated_mask, float box_thresh,
                                                    float unclip_ratio,
                                                    bool use_polygon_score) const {
  const int mask_width = dilated_mask.cols;
  const int mask_height = dilated_mask.rows;
  const int map_width = probability_map.cols;
  const int map_height = probability_map.rows;

  std::vector<std::vector<cv::Point>> contours;
  std::vector<cv::Vec4i> hierarchy;
  cv::findContours(dilated_mask, contours, hierarchy, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE,
                   cv::Point(0, 0));

  // The limit applies in the order findContours returns the contours, not by size or score, and
  // skipped contours count toward it.
  const std::size_t candidates = std::min(contours.size(), kCandidateLimit);
  std::vector<TextBox> boxes;
  for (std::size_t i = 0; i < candidates; ++i) {
    const std::vector<cv::Point>& contour = contours[i];
    if (contour.size() < kMinContourPoints) continue;

    float longer_side = 0.0f;
    const CornerList corners = RectCorners(cv::minAreaRect(contour), longer_side);
    // Tested before scoring, which has to rasterize a mask for every candidate that gets there.
    if (longer_side < kMinSideBeforeExpansion) continue;

    // The polygon score follows the contour's real shape; the quad score also averages in the
    // background between the contour and its rectangle.
    const float score = use_polygon_score ? ScorePolygon(contour, probability_map)
                                          : ScoreQuad(corners, probability_map);
    if (score < box_thresh) continue;

    const cv::RotatedRect expanded = ExpandQuad(corners, unclip_ratio);
    if (static_cast<double>(expanded.size.height) < kExpandedSizeFloor &&
        static_cast<double>(expanded.size.width) < kExpandedSizeFloor) {
      continue;
    }

    float expanded_longer_side = 0.0f;
    const CornerList expanded_corners = RectCorners(expanded, expanded_longer_side);
    if (expanded_longer_side < kMinSideAfterExpansion) continue;

    TextBox box;
    box.reserve(expanded_corners.size());
    for (const cv::Point2f& corner : expanded_corners) {
      // The x axis scales by the widths and the y axis by the heights, as mask and map may differ
      // in size.
      box.push_back({ToMapCoordinate(corner.x, mask_width, map_width),
                     ToMapCoordinate(corner.y, mask_height, map_height)});
    }
    boxes.push_back(std::move(box));
  }
  return boxes;
}

// Returns the corners as top left, top right, bottom right, bottom left, and the longer side
// through `longer_side`. For an upright rectangle from (10,5) to (50,20) that is (10,5), (50,5),
// (50,20), (10,20).
CornerList TextBoxExtractor::RectCorners(const cv::RotatedRect& rect, float& longer_side) const {
  longer_side = rect.size.height > rect.size.width ? rect.size.height : rect.size.width;

  cv::Mat vertices;
  cv::boxPoints(rect, vertices);
  std::array<cv::Point2f, 4> p;
  for (int row = 0; row < 4; ++row) {
    p[row] = cv::Point2f(vertices.at<float>(row, 0), vertices.at<float>(row, 1));
  }
  // Sorting by x makes the first two points the left pair and the last two the right pair. Being
  // stable, it keeps the boxPoints order for equal x.
  std::stable_sort(p.begin(), p.end(),
                   [](const cv::Point2f& a, const cv::Point2f& b) { return a.x < b.x; });

  // Within each pair the lower y is the upper corner; on equal y the second
  // point of the pair is taken as the upper one.
  const bool left_first_on_top = p[0].y < p[1].y;
  const cv::Point2f top_left = left_first_on_top ? p[0] : p[1];
  const cv::Point2f bottom_left = left_first_on_top ? p[1] : p[0];
  const bool right_first_on_top = p[2].y < p[3].y;
  const cv::Point2f top_right = right_first_on_top ? p[2] : p[3];
  const cv::Point2f bottom_right = right_first_on_top ? p[3] : p[2];
  return {top_left, top_right, bottom_right, bottom_left};
}

}  // namespace Ketrun
