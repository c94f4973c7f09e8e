#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "postprocess/map_coordinates.h"
#include "postprocess/text_box_extractor.h"

namespace Ketrun {
namespace {

struct CandidateCase {
  const char* name;
  std::vector<cv::Point> region;  // filled into the mask
  std::size_t boxes;
};

// Regions drawn straight into the mask over a map of probability 1. A filled
// block of w x h pixels has a first rectangle of (w - 1) x (h - 1).
TEST(ExtractBoxes, SkipsContoursThatAreTooShortOrTooSmall) {
  const std::vector<CandidateCase> cases = {
      {"line of 1 x 10 pixels: 2 contour points", {{10, 10}, {10, 19}}, 0},
      {"triangle: 3 contour points", {{10, 10}, {10, 29}, {29, 29}}, 1},
      {"block 3 x 3: rectangle 2 x 2", {{10, 10}, {12, 10}, {12, 12}, {10, 12}}, 0},
      {"block 4 x 4: rectangle 3 x 3", {{10, 10}, {13, 10}, {13, 13}, {10, 13}}, 1},
      {"block 2 x 41: rectangle 1 x 40", {{10, 10}, {11, 10}, {11, 50}, {10, 50}}, 1},
  };
  const cv::Mat map(60, 60, CV_32FC1, cv::Scalar(1.0f));
  const TextBoxExtractor extractor;
  for (const CandidateCase& c : cases) {
    cv::Mat mask = cv::Mat::zeros(map.size(), CV_8UC1);
    cv::fillConvexPoly(mask, c.region, cv::Scalar(255));
    // A generous ratio, so that only the first size test can reject.
    EXPECT_EQ(extractor.ExtractBoxes(map, mask, 0.5f, 4.0f, false).size(), c.boxes) << c.name;
  }
}

TEST(ExtractBoxes, ScoreEqualToTheThresholdPasses) {
  const cv::Mat map(40, 60, CV_32FC1, cv::Scalar(0.5f));
  cv::Mat mask = cv::Mat::zeros(map.size(), CV_8UC1);
  mask(cv::Rect(10, 10, 30, 12)).setTo(255);
  const TextBoxExtractor extractor;
  for (bool polygon : {false, true}) {
    SCOPED_TRACE(polygon ? "polygon score" : "quad score");
    EXPECT_EQ(extractor.ExtractBoxes(map, mask, 0.5f, 1.6f, polygon).size(), 1u);
    EXPECT_TRUE(
        extractor.ExtractBoxes(map, mask, std::nextafter(0.5f, 1.0f), 1.6f, polygon).empty());
  }
}

TEST(ExtractBoxes, ExaminesAtMostTheFirstThousandContours) {
  // 50 x 30 separate blocks of 5 x 5 pixels, each good for a box.
  cv::Mat mask = cv::Mat::zeros(240, 400, CV_8UC1);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 50; ++x) mask(cv::Rect(x * 8 + 1, y * 8 + 1, 5, 5)).setTo(255);
  }
  const cv::Mat map(mask.size(), CV_32FC1, cv::Scalar(1.0f));
  EXPECT_EQ(TextBoxExtractor().ExtractBoxes(map, mask, 0.5f, 1.6f, false).size(), 1000u);
}

TEST(ExtractBoxes, ClampsCornersToTheMapSizeNotTheLastPixel) {
  // Two blocks in opposite corners whose expansions leave the map.
  cv::Mat mask = cv::Mat::zeros(50, 100, CV_8UC1);
  mask(cv::Rect(0, 0, 20, 10)).setTo(255);
  mask(cv::Rect(80, 40, 20, 10)).setTo(255);
  const cv::Mat map(mask.size(), CV_32FC1, cv::Scalar(1.0f));
  const std::vector<TextBox> boxes = TextBoxExtractor().ExtractBoxes(map, mask, 0.5f, 1.6f, false);
  ASSERT_EQ(boxes.size(), 2u);
  int min_x = 100, min_y = 50, max_x = 0, max_y = 0;
  for (const TextBox& box : boxes) {
    for (const std::vector<int>& p : box) {
      min_x = std::min(min_x, p[0]);
      max_x = std::max(max_x, p[0]);
      min_y = std::min(min_y, p[1]);
      max_y = std::max(max_y, p[1]);
    }
  }
  EXPECT_EQ(min_x, 0);
  EXPECT_EQ(min_y, 0);
  EXPECT_EQ(max_x, 100);
  EXPECT_EQ(max_y, 50);
}

struct CoordinateCase {
  float value;
  int mask_extent;
  int map_extent;
  int expected;
};

TEST(ExtractBoxes, ConvertsCornersToRoundedClampedMapCoordinates) {
  const std::vector<CoordinateCase> cases = {
      {10.5f, 640, 640, 11},   {2.5f, 640, 640, 3},  // halves round away from zero
      {10.4f, 640, 640, 10},   {-0.4f, 640, 640, 0},    {-0.6f, 640, 640, 0},
      {640.4f, 640, 640, 640}, {655.0f, 640, 640, 640},  // clamped to the width, not the last pixel
      {100.5f, 736, 736, 100},  // 100.5 / 736 * 736 is 100.49999 in single precision
      {50.0f, 100, 200, 100},  {150.0f, 100, 200, 200},
  };
  for (const CoordinateCase& c : cases) {
    EXPECT_EQ(ToMapCoordinate(c.value, c.mask_extent, c.map_extent), c.expected)
        << c.value << " with mask " << c.mask_extent << ", map " << c.map_extent;
  }
}

}  // namespace
}  // namespace Ketrun
