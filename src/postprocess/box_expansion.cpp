/*
 * Grows a text rectangle outward and fits a new rotated rectangle around the result. The offset
 * distance is area times `unclip_ratio` over perimeter, so it follows the box's thickness more
 * than its length.
 */
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>
#include <polyclipping/clipper.hpp>

#include "postprocess/box_constants.h"
#include "postprocess/text_box_extractor.h"

namespace Ketrun {

using namespace box_constants;

cv::RotatedRect TextBoxExtractor::ExpandQuad(const CornerList& corners, float unclip_ratio) const {
  // Doubled signed area and perimeter, accumulated in single precision.
  float doubled_area = 0.0f;
  float perimeter = 0.0f;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const cv::Point2f& a = corners[i];
    const cv::Point2f& b = corners[(i + 1) % corners.size()];
    doubled_area += a.x * b.y - b.x * a.y;
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    perimeter += std::sqrt(dx * dx + dy * dy);
  }
  // The sign of the sum depends on the corners' winding, so it is dropped. A 100 by 20 box with
  // ratio 1.5 has area 2000 and perimeter 240, which gives a distance of 12.5.
  const float area = static_cast<float>(std::fabs(static_cast<double>(doubled_area) * 0.5));
  const float distance = area * unclip_ratio / perimeter;

  // The distance comes from the exact corners, the path from the truncated
  // ones.
  ClipperLib::Path path;
  path.reserve(corners.size());
  for (const cv::Point2f& corner : corners) {
    path.emplace_back(static_cast<ClipperLib::cInt>(static_cast<int>(corner.x)),
                      static_cast<ClipperLib::cInt>(static_cast<int>(corner.y)));
  }
  ClipperLib::ClipperOffset offset(kOffsetMiterLimit, kOffsetArcTolerance);
  offset.AddPath(path, kOffsetJoinType, kOffsetEndType);
  ClipperLib::Paths grown;
  offset.Execute(grown, static_cast<double>(distance));

  // Vertices of all resulting outlines are pooled, so that a single rectangle encloses them.
  std::vector<cv::Point2f> points;
  for (const ClipperLib::Path& grown_path : grown) {
    for (const ClipperLib::IntPoint& vertex : grown_path) {
      points.emplace_back(static_cast<float>(vertex.X), static_cast<float>(vertex.Y));
    }
  }
  // The 1 by 1 fallback lies below kExpandedSizeFloor on both sides, which is how ExtractBoxes
  // recognizes and drops it.
  if (points.empty()) return FallbackRect();
  return cv::minAreaRect(points);
}

}  // namespace Ketrun
