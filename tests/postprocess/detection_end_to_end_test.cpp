#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "detection_mask.h"
#include "postprocess/text_box_extractor.h"

namespace Ketrun {
namespace {

void FillRotated(cv::Mat& map, const cv::RotatedRect& rect, float probability) {
  cv::Point2f vertices[4];
  rect.points(vertices);
  std::vector<cv::Point> polygon;
  for (const cv::Point2f& v : vertices) {
    polygon.emplace_back(static_cast<int>(std::lround(v.x)), static_cast<int>(std::lround(v.y)));
  }
  cv::fillConvexPoly(map, polygon, cv::Scalar(probability));
}

// A 120 x 240 map for an image of twice its size; the detector's thresholds.
TEST(DetectionEndToEnd, ProbabilityMapToImageBoxes) {
  cv::Mat map = cv::Mat::zeros(120, 240, CV_32FC1);
  map(cv::Rect(20, 15, 100, 20)).setTo(0.9f);         // straight line
  FillRotated(map, {{170, 75}, {90, 18}, 15}, 0.8f);  // turned line
  map(cv::Rect(20, 80, 40, 15)).setTo(0.4f);          // in the mask, too weak
  map(cv::Rect(100, 100, 2, 2)).setTo(0.9f);          // too small
  const cv::Mat mask = test_support::DilatedMask(map, 0.3);
  const cv::Mat image(240, 480, CV_8UC3);

  const TextBoxExtractor extractor;
  const std::vector<TextBox> boxes = extractor.MapBoxesToImage(
      extractor.ExtractBoxes(map, mask, 0.5f, 1.6f, false), 0.5f, 0.5f, image);

  // Each line's mask region grown on every side by area * 1.6 / perimeter, in
  // image pixels, clockwise from the top-left. The straight line's region is
  // 100 x 20 (distance 13.3); the turned line's is about 92.3 x 19.9 around
  // (170.5, 75.5), its outline pixels and the dilation added (distance 13.1).
  // Contours come bottom-up.
  const std::vector<std::vector<cv::Point2f>> expected = {
      {{238.5f, 75.8f}, {467.4f, 137.1f}, {443.5f, 226.2f}, {214.6f, 164.9f}},
      {{13.3f, 3.3f}, {266.7f, 3.3f}, {266.7f, 96.7f}, {13.3f, 96.7f}},
  };
  ASSERT_EQ(boxes.size(), expected.size());
  for (std::size_t b = 0; b < boxes.size(); ++b) {
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(::testing::Message() << "box " << b << ", corner " << i);
      // Two map pixels are four image pixels.
      EXPECT_NEAR(boxes[b][i][0], expected[b][i].x, 4.0);
      EXPECT_NEAR(boxes[b][i][1], expected[b][i].y, 4.0);
    }
  }
}

}  // namespace
}  // namespace Ketrun
