#include "utility/detection_drawing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "temp_directory.h"

namespace Ketrun {
namespace {

namespace fs = std::filesystem;

const char kMessage[] = "The detection visualized image saved in ./ocr_vis.png\n";

// Runs every test in a fresh working directory, where the drawing lands.
class DrawTextBoxesTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    ASSERT_FALSE(dir_.path().empty());
    fs::current_path(dir_.path());
  }
  void TearDown() override { fs::current_path(previous_); }

  // Draws, and returns what went to standard output.
  static std::string Draw(const cv::Mat& image, const std::vector<TextBox>& boxes) {
    testing::internal::CaptureStdout();
    DrawTextBoxes(image, boxes);
    return testing::internal::GetCapturedStdout();
  }

  static cv::Mat ReadDrawing() { return cv::imread((fs::current_path() / "ocr_vis.png").string()); }

  fs::path previous_;
  const Testing::TempDirectory dir_{"ketrun-vis"};  // removed after TearDown
};

double MaxDifference(const cv::Mat& a, const cv::Mat& b) { return cv::norm(a, b, cv::NORM_INF); }

TEST_F(DrawTextBoxesTest, WithoutBoxesWritesPlainCopy) {
  const cv::Mat image(40, 60, CV_8UC3, cv::Scalar(1, 2, 3));

  EXPECT_EQ(Draw(image, {}), kMessage);

  const cv::Mat drawing = ReadDrawing();
  ASSERT_EQ(drawing.size(), image.size());
  EXPECT_EQ(MaxDifference(drawing, image), 0.0);
}

TEST_F(DrawTextBoxesTest, DrawsClosedGreenOutlineOnCopy) {
  const cv::Mat image(64, 64, CV_8UC3, cv::Scalar::all(0));
  const TextBox box = {{10, 10}, {50, 10}, {50, 30}, {10, 30}};

  EXPECT_EQ(Draw(image, {box}), kMessage);

  EXPECT_EQ(cv::countNonZero(image.reshape(1)), 0);
  const cv::Mat drawing = ReadDrawing();
  ASSERT_EQ(drawing.size(), image.size());
  // Row 20 crosses the left (closing, p3 back to p0) and the right edge,
  // column 30 the top and the bottom edge; a 2-pixel line covers 3 pixels
  // across its centre, everything else stays as it was.
  const cv::Vec3b green(0, 255, 0);
  std::vector<int> green_columns, green_rows;
  for (int i = 0; i < 64; ++i) {
    const cv::Vec3b on_row = drawing.at<cv::Vec3b>(20, i);
    const cv::Vec3b on_column = drawing.at<cv::Vec3b>(i, 30);
    if (on_row == green) green_columns.push_back(i);
    else EXPECT_EQ(on_row, cv::Vec3b(0, 0, 0)) << "column " << i;
    if (on_column == green) green_rows.push_back(i);
    else EXPECT_EQ(on_column, cv::Vec3b(0, 0, 0)) << "row " << i;
  }
  EXPECT_EQ(green_columns, (std::vector<int>{9, 10, 11, 49, 50, 51}));
  EXPECT_EQ(green_rows, (std::vector<int>{9, 10, 11, 29, 30, 31}));
}

TEST_F(DrawTextBoxesTest, SecondCallReplacesTheDrawing) {
  const cv::Mat first(64, 64, CV_8UC3, cv::Scalar(9, 9, 9));
  const cv::Mat second(32, 48, CV_8UC3, cv::Scalar(200, 100, 50));

  Draw(first, {{{10, 10}, {50, 10}, {50, 30}, {10, 30}}});
  Draw(second, {});

  const cv::Mat drawing = ReadDrawing();
  ASSERT_EQ(drawing.size(), second.size());
  EXPECT_EQ(MaxDifference(drawing, second), 0.0);
}

}  // namespace
}  // namespace Ketrun
