/*
 * Checks that Permute turns interleaved float pixels into one plane per channel, written to a
 * buffer the caller has sized.
 */
#include "preprocess/permute.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace Ketrun {
namespace {

TEST(PermuteTest, LaysChannelsOutAsConsecutivePlanes) {
  // Pixel p (row-major, 0..3) holds (10 + p, 20 + p, 30 + p).
  cv::Mat image(2, 2, CV_32FC3);
  // Pixel 3 lands at row 1, column 1 and holds (13, 23, 33), the last value of each plane.
  for (int p = 0; p < 4; ++p) {
    image.at<cv::Vec3f>(p / 2, p % 2) = cv::Vec3f(10.0f + p, 20.0f + p, 30.0f + p);
  }
  // Two sentinels behind the 12 floats catch writes past the planes.
  std::vector<float> buffer(14, -1.0f);

  Permute().Apply(image, buffer.data());

  EXPECT_THAT(buffer, testing::ElementsAre(10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33, -1, -1));
}

// With unequal sides a swap of rows and columns shows: a column-major plane would begin 0, 3, 1
// instead of 0, 1, 2.
TEST(PermuteTest, PlanesOfNonSquareImageAreRowMajor) {
  cv::Mat image(2, 3, CV_32FC3);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      const float v = static_cast<float>(y * 3 + x);
      image.at<cv::Vec3f>(y, x) = cv::Vec3f(v, 100.0f + v, 200.0f + v);
    }
  }
  std::vector<float> buffer(18, 0.0f);

  Permute().Apply(image, buffer.data());

  EXPECT_THAT(buffer, testing::ElementsAre(0, 1, 2, 3, 4, 5, 100, 101, 102, 103, 104, 105, 200, 201,
                                           202, 203, 204, 205));
}

}  // namespace
}  // namespace Ketrun
