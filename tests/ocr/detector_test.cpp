/*
 * Checks the way from a probability map to text boxes. DetectionMask is tested alone on small
 * maps, where it thresholds and then dilates; Detect is then run on drawn pages with a test model,
 * and its boxes are compared in image pixels. Each Detect call replaces the contents of the list
 * it is given, which several tests prove by passing in a list that already holds a box.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "ocr/db_detector.h"
#include "test_models.h"

namespace Ketrun {
namespace {

using Testing::ModelDir;

// The expected boxes below are worked out from the 1.6 set here. The default side limit of 4096
// leaves the small test pages unshrunk.
DBDetector MakeDetector(bool visualize = false, int max_side_len = 4096) {
  return DBDetector(ModelDir("det"), false, 0, 4000, 1, true, max_side_len, 0.3, 0.5, 1.6, false,
                    visualize, false, "fp32");
}

TEST(DetectionMask, ThresholdActsOnTheEightBitMap) {
  struct Case {
    float probability;
    unsigned char mask;
  };
  // 0.3 * 255 = 76.5 truncates to 76, which is not above 76.5.
  const Case cases[] = {{0.0f, 0}, {0.3f, 0}, {0.302f, 255}, {1.0f, 255}, {0.9999f, 255}};
  // 0.302 * 255 = 77.01 truncates to 77, which is above 76.5, so this value is set although 0.3 is
  // not.
  for (const auto& c : cases) {
    cv::Mat map(4, 4, CV_32F, cv::Scalar(0));
    map.at<float>(0, 0) = c.probability;
    EXPECT_EQ(DetectionMask(map, 0.3).at<unsigned char>(0, 0), c.mask) << c.probability;
  }
}

TEST(DetectionMask, OnePixelGrowsIntoATwoByTwoBlockCutAtTheBorder) {
  cv::Mat map(5, 6, CV_32F, cv::Scalar(0));
  map.at<float>(1, 2) = 0.9f;  // row 1, column 2
  map.at<float>(4, 5) = 0.9f;  // bottom-right corner
  const cv::Mat mask = DetectionMask(map, 0.3);
  cv::Mat expected(5, 6, CV_8U, cv::Scalar(0));
  // Rect takes x, y, width, height: the pixel at row 1, column 2 fills columns 2 to 3 and rows 1
  // to 2. Growth goes right and down only, so the corner pixel has no room to grow.
  expected(cv::Rect(2, 1, 2, 2)).setTo(255);
  expected.at<unsigned char>(4, 5) = 255;
  EXPECT_EQ(cv::countNonZero(mask != expected), 0);
}

TEST(Detector, FindsEachBlockGrownAroundIt) {
  DBDetector detector = MakeDetector();
  // 320 x 128: both sides multiples of 32, so the map is the image.
  const cv::Mat page = Testing::Page(
      320, 128,
      {{40, 30, {Testing::kBlack, Testing::kBlack, Testing::kBlack}}, {200, 80, {Testing::kRed}}});
  std::vector<TextBox> boxes = {{{1, 1}, {2, 1}, {2, 2}, {1, 2}}};  // replaced, not appended to
  detector.Detect(page, boxes);
  ASSERT_EQ(boxes.size(), 2u);
  // Boxes come in the order of the mask's contours; compare them top first.
  if (boxes[0][0][1] > boxes[1][0][1]) std::swap(boxes[0], boxes[1]);
  // A 90 x 20 block grows by 1800 * 1.6 / 220 = 13.1 on every side (the
  // 2 x 2 dilation adds a column and a row).
  const TextBox first = {{27, 17}, {143, 17}, {143, 63}, {27, 63}};
  // A single colour makes a 30 x 20 block, which grows by 600 * 1.6 / 100 = 9.6; the expectation
  // uses 9 and leaves the rest to the tolerance.
  const TextBox second = {
      {200 - 9, 80 - 9}, {230 + 9, 80 - 9}, {230 + 9, 100 + 9}, {200 - 9, 100 + 9}};
  const TextBox* expected[] = {&first, &second};
  for (int b = 0; b < 2; ++b) {
    for (int corner = 0; corner < 4; ++corner) {
      for (int axis = 0; axis < 2; ++axis) {
        // Two pixels leave room for the dilation's extra row and column and for rounding to whole
        // pixels.
        EXPECT_LE(std::abs(boxes[b][corner][axis] - (*expected[b])[corner][axis]), 2)
            << "box " << b << " corner " << corner << " axis " << axis;
      }
    }
  }
}

TEST(Detector, BoxesAreMappedBackFromTheResizedInput) {
  // The limit of 160 shrinks the longer side by 4, so one map pixel stands for 4 image pixels.
  DBDetector detector = MakeDetector(false, 160);
  // 640 x 256 is shrunk to 160 x 64: boxes still come back in image pixels.
  const cv::Mat page = Testing::Page(640, 256,
                                     {{80,
                                       60,
                                       {Testing::kBlack, Testing::kBlack, Testing::kBlack,
                                        Testing::kBlack, Testing::kBlack, Testing::kBlack}}});
  std::vector<TextBox> boxes;
  detector.Detect(page, boxes);
  ASSERT_EQ(boxes.size(), 1u);
  // Six colours make a block from x = 80 to 260. The tolerance of 10 is two and a half map pixels,
  // since box edges cannot be finer than the shrunken map.
  EXPECT_NEAR(boxes[0][0][0], 80 - 26, 10);
  EXPECT_NEAR(boxes[0][1][0], 260 + 26, 10);
  // Corners must be valid pixel positions, so the limits are width - 1 = 639 and height - 1 = 255.
  for (const auto& corner : boxes[0]) {
    EXPECT_GE(corner[0], 0);
    EXPECT_LE(corner[0], 639);
    EXPECT_GE(corner[1], 0);
    EXPECT_LE(corner[1], 255);
  }
}

TEST(Detector, BlankImageGivesNoBoxes) {
  DBDetector detector = MakeDetector();
  std::vector<TextBox> boxes = {{{1, 1}, {2, 1}, {2, 2}, {1, 2}}};
  // cv::Mat takes rows first: this image is 200 wide and 100 high, and neither side is a multiple
  // of 32.
  detector.Detect(cv::Mat(100, 200, CV_8UC3, cv::Scalar(255, 255, 255)), boxes);
  EXPECT_TRUE(boxes.empty());
}

TEST(Detector, FromSettingsHandsEverySettingToItsMember) {
  // The comparison can reveal two swapped settings only where their values in s differ.
  const OcrSettings s = Testing::DistinctSettings();
  const std::shared_ptr<DBDetector> detector = DBDetector::FromSettings(s);
  ASSERT_NE(detector->predictor, nullptr);
  EXPECT_EQ(detector->use_gpu, s.use_gpu);
  EXPECT_EQ(detector->gpu_id, s.gpu_id);
  EXPECT_EQ(detector->gpu_mem, s.gpu_mem);
  EXPECT_EQ(detector->cpu_threads, s.cpu_threads);
  EXPECT_EQ(detector->enable_mkldnn, s.enable_mkldnn);
  EXPECT_EQ(detector->max_side_len, s.max_side_len);
  EXPECT_EQ(detector->det_db_thresh, s.det_db_thresh);
  EXPECT_EQ(detector->det_db_box_thresh, s.det_db_box_thresh);
  EXPECT_EQ(detector->det_db_unclip_ratio, s.det_db_unclip_ratio);
  EXPECT_EQ(detector->use_polygon_score, s.use_polygon_score);
  EXPECT_EQ(detector->visualize, s.visualize);
  EXPECT_EQ(detector->use_tensorrt, s.use_tensorrt);
  EXPECT_EQ(detector->precision, s.precision);
}

TEST(Detector, OutputWithoutAMapGivesNoBoxes) {
  // The test classifier's output is 1 x 2: no H x W map in it.
  DBDetector detector(Testing::ModelDir("cls"), false, 0, 4000, 1, true, 4096, 0.3, 0.5, 1.6, false,
                      false, false, "fp32");
  // The old box must go even when the model output cannot be used; otherwise a caller would take
  // it for a result of this page.
  std::vector<TextBox> boxes = {{{1, 1}, {2, 1}, {2, 2}, {1, 2}}};
  detector.Detect(Testing::Page(96, 64, {{10, 10, {Testing::kBlack}}}), boxes);
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace Ketrun
