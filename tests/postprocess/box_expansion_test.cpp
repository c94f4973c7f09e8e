#include <algorithm>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "postprocess/text_box_extractor.h"

namespace Ketrun {
namespace {

struct ExpandCase {
  const char* name;
  CornerList corners;
  float unclip_ratio;
  cv::Point2f centre;
  float longer_side;
  float shorter_side;
};

// Every side moves outward by area * ratio / perimeter, up to the integer grid
// of the offset vertices.
TEST(ExpandQuad, GrowsEachSideByTheExpansionDistance) {
  const std::vector<ExpandCase> cases = {
      // distance 2000 * 1.6 / 240 = 13.333333
      {"100 x 20", {{{0, 0}, {100, 0}, {100, 20}, {0, 20}}}, 1.6f, {50, 10}, 126.7f, 46.7f},
      // distance 1600 * 1.5 / 160 = 15
      {"40 x 40", {{{10, 10}, {50, 10}, {50, 50}, {10, 50}}}, 1.5f, {30, 30}, 70.0f, 70.0f},
  };
  const TextBoxExtractor extractor;
  for (const ExpandCase& c : cases) {
    SCOPED_TRACE(c.name);
    const cv::RotatedRect rect = extractor.ExpandQuad(c.corners, c.unclip_ratio);
    EXPECT_NEAR(rect.center.x, c.centre.x, 0.5);
    EXPECT_NEAR(rect.center.y, c.centre.y, 0.5);
    EXPECT_NEAR(std::max(rect.size.width, rect.size.height), c.longer_side, 1.0);
    EXPECT_NEAR(std::min(rect.size.width, rect.size.height), c.shorter_side, 1.0);
  }
}

TEST(ExpandQuad, ZeroAreaGivesTheFallbackRectangle) {
  const TextBoxExtractor extractor;
  const cv::RotatedRect rect = extractor.ExpandQuad({{{0, 5}, {10, 5}, {20, 5}, {30, 5}}}, 1.6f);
  EXPECT_EQ(rect.center, cv::Point2f(0, 0));
  EXPECT_EQ(rect.size, cv::Size2f(1, 1));
  EXPECT_EQ(rect.angle, 0.0f);
}

TEST(ExpandQuad, OffsetsThePathOfTruncatedCorners) {
  // x = -0.7 enters the path as 0 (not -1): the grown left edge lies at
  // about -13, the right edge at about 113.
  const TextBoxExtractor extractor;
  const cv::RotatedRect rect =
      extractor.ExpandQuad({{{-0.7f, 0}, {100, 0}, {100, 20}, {-0.7f, 20}}}, 1.6f);
  cv::Point2f vertices[4];
  rect.points(vertices);
  float min_x = vertices[0].x;
  float max_x = vertices[0].x;
  for (const cv::Point2f& v : vertices) {
    min_x = std::min(min_x, v.x);
    max_x = std::max(max_x, v.x);
  }
  EXPECT_NEAR(min_x, -13.0f, 0.4);
  EXPECT_NEAR(max_x, 113.0f, 0.4);
}

}  // namespace
}  // namespace Ketrun
