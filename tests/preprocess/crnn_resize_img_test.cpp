#include "preprocess/crnn_resize_img.h"

#include <gtest/gtest.h>

#include <ostream>

namespace Ketrun {
namespace {

struct RecogniserResizeCase {
  int cols, rows;
  float wh_ratio;
  int shape_rows;
  int want_cols;
  int want_line_cols;  // columns taken by the scaled line; the rest is grey
};

std::ostream& operator<<(std::ostream& os, const RecogniserResizeCase& c) {
  return os << c.cols << "x" << c.rows << " ratio " << c.wh_ratio << " height " << c.shape_rows;
}

// True when every pixel of `region` (possibly none) has the value `value`.
bool AllPixelsAre(const cv::Mat& region, const cv::Scalar& value) {
  return region.empty() ||
         cv::norm(region, cv::Mat(region.size(), region.type(), value), cv::NORM_INF) == 0.0;
}

class CrnnResizeImgSizes : public testing::TestWithParam<RecogniserResizeCase> {};

TEST_P(CrnnResizeImgSizes, WidthFollowsRatioAndPadsGrey) {
  const RecogniserResizeCase& c = GetParam();
  const cv::Mat source(c.rows, c.cols, CV_8UC3, cv::Scalar(200, 150, 100));
  cv::Mat resized;

  CrnnResizeImg().Apply(source, resized, c.wh_ratio, {3, c.shape_rows, 320});

  ASSERT_EQ(resized.cols, c.want_cols);
  ASSERT_EQ(resized.rows, c.shape_rows);
  ASSERT_EQ(resized.type(), CV_8UC3);
  const cv::Rect line(0, 0, c.want_line_cols, c.shape_rows);
  const cv::Rect padding(c.want_line_cols, 0, c.want_cols - c.want_line_cols, c.shape_rows);
  EXPECT_TRUE(AllPixelsAre(resized(line), cv::Scalar(200, 150, 100)));
  EXPECT_TRUE(AllPixelsAre(resized(padding), cv::Scalar::all(127)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CrnnResizeImgSizes,
    testing::Values(
        // The recogniser's own calls: ratio of the crop, height 32, no padding.
        RecogniserResizeCase{100, 30, 100.0f / 30.0f, 32, 106, 106},  // 106.67 vs ceil 107
        RecogniserResizeCase{100, 20, 5.0f, 32, 160, 160},
        RecogniserResizeCase{1000, 40, 25.0f, 32, 800, 800},  // not limited to 320
        // A ratio wider than the image: grey fill on the right.
        RecogniserResizeCase{40, 20, 5.0f, 32, 160, 64},
        // The width is 32 x ratio whatever the height asked for.
        RecogniserResizeCase{100, 20, 5.0f, 16, 160, 80}));

}  // namespace
}  // namespace Ketrun
