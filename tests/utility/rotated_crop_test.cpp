/*
 * Checks CropTextRegion on boxes whose result can be worked out by hand. Axis-parallel boxes on
 * noise must give back exact pixels, upright or turned by a quarter. Tilted and uneven boxes are
 * checked for size, and a filled tilted shape for its content. Boxes without area must give an
 * empty image. The tests share only the two helpers below and no state, so they run in any order.
 */
#include "utility/rotated_crop.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <ostream>

namespace Ketrun {
namespace {

// The fixed seed gives the same pixels on each call with the same size. Noise also makes a shift
// by one pixel or a turn the wrong way show up as a difference, which a flat colour would hide.
cv::Mat NoiseImage(int cols, int rows) {
  cv::Mat image(rows, cols, CV_8UC3);
  cv::RNG rng(7);
  rng.fill(image, cv::RNG::UNIFORM, 0, 256);
  return image;
}

double MaxDifference(const cv::Mat& a, const cv::Mat& b) { return cv::norm(a, b, cv::NORM_INF); }

// The box spans x 10 to 110 and y 20 to 50, so the crop is 100 x 30 and must equal that rectangle
// exactly, without interpolation error. The clone taken first reveals later writes to the input.
TEST(CropTextRegionTest, AxisParallelBoxCopiesItsPixelsAndLeavesInputsAlone) {
  const cv::Mat image = NoiseImage(200, 100);
  const cv::Mat before = image.clone();
  const TextBox box = {{10, 20}, {110, 20}, {110, 50}, {10, 50}};

  cv::Mat crop = CropTextRegion(image, box);

  ASSERT_EQ(crop.size(), cv::Size(100, 30));
  ASSERT_EQ(crop.type(), CV_8UC3);
  EXPECT_EQ(MaxDifference(crop, image(cv::Rect(10, 20, 100, 30))), 0.0);
  crop.setTo(cv::Scalar::all(0));  // the result shares no pixels with the input
  EXPECT_EQ(MaxDifference(image, before), 0.0);
  EXPECT_EQ(box, (TextBox{{10, 20}, {110, 20}, {110, 50}, {10, 50}}));
}

// A result at least 1.5 times taller than wide is turned counter-clockwise.
TEST(CropTextRegionTest, TallResultIsTurnedCounterClockwise) {
  const cv::Mat image = NoiseImage(100, 100);

  // 45 / 30 is exactly 1.5, so the limit itself already turns the crop and 30 x 45 becomes 45 x
  // 30. One row less, 44 / 30 = 1.47, stays upright.
  const cv::Mat turned = CropTextRegion(image, {{0, 0}, {30, 0}, {30, 45}, {0, 45}});
  cv::Mat want;
  cv::rotate(image(cv::Rect(0, 0, 30, 45)), want, cv::ROTATE_90_COUNTERCLOCKWISE);
  ASSERT_EQ(turned.size(), cv::Size(45, 30));
  EXPECT_EQ(MaxDifference(turned, want), 0.0);

  const cv::Mat upright = CropTextRegion(image, {{0, 0}, {30, 0}, {30, 44}, {0, 44}});
  ASSERT_EQ(upright.size(), cv::Size(30, 44));
  EXPECT_EQ(MaxDifference(upright, image(cv::Rect(0, 0, 30, 44))), 0.0);
}

struct CropSizeCase {
  const char* name;
  TextBox box;
  cv::Size want;
};

std::ostream& operator<<(std::ostream& os, const CropSizeCase& c) { return os << c.name; }

class CropTextRegionSizes : public testing::TestWithParam<CropSizeCase> {};

TEST_P(CropTextRegionSizes, SizeFollowsTruncatedEdgeLengths) {
  // Lengths are cut, not rounded: 10.82 gives 10 and 108.2 gives 108. The noise image is 160 x
  // 140, so the listed boxes lie inside it.
  EXPECT_EQ(CropTextRegion(NoiseImage(160, 140), GetParam().box).size(), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CropTextRegionSizes,
    testing::Values(
        // Edges sqrt(117) = 10.82 and sqrt(52) = 7.21.
        CropSizeCase{"tilted_small", {{20, 10}, {29, 16}, {25, 22}, {16, 16}}, {10, 7}},
        // Edges sqrt(11700) = 108.2 and sqrt(1300) = 36.06.
        CropSizeCase{"tilted_line", {{40, 20}, {130, 80}, {110, 110}, {20, 50}}, {108, 36}},
        // The sides come from the edges p0-p1 and p0-p3, not from the bounds.
        CropSizeCase{"quadrilateral", {{10, 10}, {60, 10}, {80, 40}, {10, 30}}, {50, 20}}),
    [](const testing::TestParamInfo<CropSizeCase>& info) { return info.param.name; });

TEST(CropTextRegionTest, TiltedLineComesOutStraight) {
  const TextBox box = {{40, 20}, {130, 80}, {110, 110}, {20, 50}};
  cv::Mat image(140, 160, CV_8UC3, cv::Scalar::all(0));
  const std::vector<cv::Point> outline = {{40, 20}, {130, 80}, {110, 110}, {20, 50}};
  cv::fillConvexPoly(image, outline, cv::Scalar::all(255));

  const cv::Mat crop = CropTextRegion(image, box);

  ASSERT_EQ(crop.size(), cv::Size(108, 36));
  // Away from the edges, where interpolation mixes in the background, the
  // straightened line is filled completely.
  const cv::Mat inner = crop(cv::Rect(2, 2, crop.cols - 4, crop.rows - 4));
  // minMaxLoc needs a single channel to search, so reshape lays the three channels side by side.
  // The limit of 250 instead of 255 leaves room for rounding.
  double lowest = 0.0;
  cv::minMaxLoc(inner.reshape(1), &lowest);
  EXPECT_GE(lowest, 250.0);
}

TEST(CropTextRegionTest, BoxWithoutAreaGivesEmptyImage) {
  const cv::Mat image = NoiseImage(50, 50);
  // In turn: no width (p0 equals p1), no height (p0 equals p3), and a single point. One zero side
  // is enough for an empty result.
  for (const TextBox& box :
       {TextBox{{5, 5}, {5, 5}, {5, 20}, {5, 20}}, TextBox{{5, 5}, {30, 5}, {30, 5}, {5, 5}},
        TextBox{{7, 7}, {7, 7}, {7, 7}, {7, 7}}}) {
    EXPECT_TRUE(CropTextRegion(image, box).empty());
  }
}

}  // namespace
}  // namespace Ketrun
