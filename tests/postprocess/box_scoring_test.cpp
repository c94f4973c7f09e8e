#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "postprocess/text_box_extractor.h"

namespace Ketrun {
namespace {

struct QuadCase {
  const char* name;
  CornerList corners;
  float expected;
};

TEST(ScoreQuad, AveragesTheMapInsideTheTruncatedQuad) {
  // Every pixel holds its column index, so a score is the mean column covered.
  cv::Mat map(10, 20, CV_32FC1);
  for (int y = 0; y < map.rows; ++y) {
    for (int x = 0; x < map.cols; ++x) map.at<float>(y, x) = static_cast<float>(x);
  }
  const std::vector<QuadCase> cases = {
      {"integer corners", {{{2, 1}, {5, 1}, {5, 3}, {2, 3}}}, 3.5f},
      // The window reaches column 6 (ceiling), the polygon stops at 5
      // (truncation).
      {"fractional corners", {{{2.7f, 1.2f}, {5.9f, 1.2f}, {5.9f, 3.8f}, {2.7f, 3.8f}}}, 3.5f},
      {"crossing the right border", {{{15, 0}, {25, 0}, {25, 5}, {15, 5}}}, 17.0f},
      {"crossing the left border", {{{-0.7f, 2}, {3, 2}, {3, 4}, {-0.7f, 4}}}, 1.5f},
      {"outside the map", {{{30, 2}, {40, 2}, {40, 4}, {30, 4}}}, 0.0f},
  };
  const TextBoxExtractor extractor;
  for (const QuadCase& c : cases) {
    EXPECT_FLOAT_EQ(extractor.ScoreQuad(c.corners, map), c.expected) << c.name;
  }
}

TEST(ScorePolygon, CoversOnlyTheContourWhereTheQuadAddsBackground) {
  // An L-shaped region of probability 1 on a background of 0.
  cv::Mat map = cv::Mat::zeros(40, 40, CV_32FC1);
  map(cv::Rect(5, 5, 10, 30)).setTo(1.0f);
  map(cv::Rect(5, 25, 30, 10)).setTo(1.0f);
  cv::Mat mask;
  map.convertTo(mask, CV_8UC1, 255.0);
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(mask, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
  ASSERT_EQ(contours.size(), 1u);

  const TextBoxExtractor extractor;
  float longer_side = 0;
  const CornerList quad = extractor.RectCorners(cv::minAreaRect(contours[0]), longer_side);
  EXPECT_FLOAT_EQ(extractor.ScorePolygon(contours[0], map), 1.0f);
  EXPECT_LT(extractor.ScoreQuad(quad, map), 0.7f);

  // The switch decides whether the candidate survives a strict threshold.
  EXPECT_EQ(extractor.ExtractBoxes(map, mask, 0.9f, 1.6f, true).size(), 1u);
  EXPECT_TRUE(extractor.ExtractBoxes(map, mask, 0.9f, 1.6f, false).empty());
}

}  // namespace
}  // namespace Ketrun
