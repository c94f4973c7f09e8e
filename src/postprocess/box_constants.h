#pragma once

#include <cstddef>

#include <opencv2/core.hpp>
#include <polyclipping/clipper.hpp>

namespace Ketrun {
namespace box_constants {

// Candidate selection.
constexpr std::size_t kCandidateLimit = 1000;    // contours examined per map
constexpr std::size_t kMinContourPoints = 3;     // shorter contours are skipped
constexpr float kMinSideBeforeExpansion = 3.0f;  // longer side of the first rectangle
constexpr float kMinSideAfterExpansion = 5.0f;   // longer side of the expanded rectangle
constexpr double kExpandedSizeFloor = 1.001;     // both sides below it: dropped

// Polygon offsetting.
constexpr double kOffsetMiterLimit = 2.0;
constexpr double kOffsetArcTolerance = 0.25;
constexpr ClipperLib::JoinType kOffsetJoinType = ClipperLib::jtRound;
constexpr ClipperLib::EndType kOffsetEndType = ClipperLib::etClosedPolygon;

// Result of an expansion that yields no point; always dropped afterwards.
inline cv::RotatedRect FallbackRect() {
  return cv::RotatedRect(cv::Point2f(0.0f, 0.0f), cv::Size2f(1.0f, 1.0f), 0.0f);
}

// Mapped boxes must be longer than this along the top and the left edge.
constexpr int kMinBoxSide = 4;

}  // namespace box_constants
}  // namespace Ketrun
