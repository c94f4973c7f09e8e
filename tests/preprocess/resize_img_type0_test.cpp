#include "preprocess/resize_img_type0.h"

#include <gtest/gtest.h>

#include <ostream>

namespace Ketrun {
namespace {

struct DetectorResizeCase {
  int cols, rows, max_side_len;
  int want_cols, want_rows;
  float want_ratio_w, want_ratio_h;
};

std::ostream& operator<<(std::ostream& os, const DetectorResizeCase& c) {
  return os << c.cols << "x" << c.rows << " max " << c.max_side_len;
}

class ResizeImgType0Sizes : public testing::TestWithParam<DetectorResizeCase> {};

TEST_P(ResizeImgType0Sizes, SnapsToMultiplesOf32AndReportsRatios) {
  const DetectorResizeCase& c = GetParam();
  const cv::Mat source(c.rows, c.cols, CV_8UC3, cv::Scalar(10, 20, 30));
  cv::Mat resized;
  float ratio_h = 0.0f;
  float ratio_w = 0.0f;

  ResizeImgType0().Apply(source, resized, c.max_side_len, ratio_h, ratio_w);

  EXPECT_EQ(resized.cols, c.want_cols);
  EXPECT_EQ(resized.rows, c.want_rows);
  EXPECT_EQ(resized.type(), CV_8UC3);
  EXPECT_FLOAT_EQ(ratio_w, c.want_ratio_w);
  EXPECT_FLOAT_EQ(ratio_h, c.want_ratio_h);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResizeImgType0Sizes,
    testing::Values(
        // Shrunk so that the larger side is the limit.
        DetectorResizeCase{1000, 500, 960, 960, 480, 0.96f, 0.96f},
        DetectorResizeCase{1920, 1080, 960, 960, 544, 0.5f, 544.0f / 1080.0f},
        // Within the limit, or exactly at it: not scaled, only snapped.
        DetectorResizeCase{50, 100, 960, 64, 96, 1.28f, 0.96f},
        DetectorResizeCase{10, 10, 960, 32, 32, 3.2f, 3.2f},
        DetectorResizeCase{960, 500, 960, 960, 512, 1.0f, 1.024f},
        DetectorResizeCase{1920, 1080, 4096, 1920, 1088, 1.0f, 1088.0f / 1080.0f},
        // Snapping rounds halves away from zero (1.5, 2.5 and 0.5 times 32)
        // and never goes below 32.
        DetectorResizeCase{64, 48, 960, 64, 64, 1.0f, 64.0f / 48.0f},
        DetectorResizeCase{64, 80, 960, 64, 96, 1.0f, 1.2f},
        DetectorResizeCase{64, 16, 960, 64, 32, 1.0f, 2.0f},
        DetectorResizeCase{64, 15, 960, 64, 32, 1.0f, 32.0f / 15.0f},
        // The scaled side 47.5 is truncated to 47 before snapping, so 32, not 64.
        DetectorResizeCase{1920, 95, 960, 960, 32, 0.5f, 32.0f / 95.0f}));

}  // namespace
}  // namespace Ketrun
