#include "preprocess/cls_resize_img.h"

#include <gtest/gtest.h>

#include <ostream>

namespace Ketrun {
namespace {

struct ClassifierResizeCase {
  int cols, rows;
  int want_line_cols;  // columns taken by the scaled line; the rest is black
};

std::ostream& operator<<(std::ostream& os, const ClassifierResizeCase& c) {
  return os << c.cols << "x" << c.rows;
}

// True when every pixel of `region` (possibly none) has the value `value`.
bool AllPixelsAre(const cv::Mat& region, const cv::Scalar& value) {
  return region.empty() ||
         cv::norm(region, cv::Mat(region.size(), region.type(), value), cv::NORM_INF) == 0.0;
}

class ClsResizeImgSizes : public testing::TestWithParam<ClassifierResizeCase> {};

TEST_P(ClsResizeImgSizes, ScalesToHeightAndPadsBlackToWidth) {
  const ClassifierResizeCase& c = GetParam();
  // A uniform image keeps its value under bilinear scaling, so the columns of
  // the line and those of the padding can be told apart.
  const cv::Mat source(c.rows, c.cols, CV_8UC3, cv::Scalar(200, 150, 100));
  cv::Mat resized;

  ClsResizeImg().Apply(source, resized, {3, 48, 192});

  ASSERT_EQ(resized.cols, 192);
  ASSERT_EQ(resized.rows, 48);
  ASSERT_EQ(resized.type(), CV_8UC3);
  const cv::Rect line(0, 0, c.want_line_cols, 48);
  const cv::Rect padding(c.want_line_cols, 0, 192 - c.want_line_cols, 48);
  EXPECT_TRUE(AllPixelsAre(resized(line), cv::Scalar(200, 150, 100)));
  EXPECT_TRUE(AllPixelsAre(resized(padding), cv::Scalar::all(0)));
}

INSTANTIATE_TEST_SUITE_P(Cases, ClsResizeImgSizes,
                         testing::Values(ClassifierResizeCase{100, 20, 192},  // 240 wide, capped
                                         ClassifierResizeCase{40, 20, 96},  // 96 + 96 black columns
                                         ClassifierResizeCase{41, 20, 99},  // 98.4 rounds up
                                         ClassifierResizeCase{1920, 1080, 86}  // 85.33 rounds up
                                         ));

}  // namespace
}  // namespace Ketrun
