/*
 * Runs Normalize on a small constant image and compares the resulting floats with hand-computed
 * ones. The expected values follow (v - mean) * scale for each channel, where v is first divided
 * by 255 if scale_to_unit is set.
 */
#include "preprocess/normalize.h"

#include <gtest/gtest.h>

#include <ostream>

namespace Ketrun {
namespace {

struct NormalizeCase {
  const char* name;
  bool scale_to_unit;
  std::vector<float> mean, scale;
  cv::Vec3f want;  // for the source pixel (0, 51, 255)
};

// GoogleTest prints a failing parameter through this operator, so it has to stay in the namespace
// of NormalizeCase to be found.
std::ostream& operator<<(std::ostream& os, const NormalizeCase& c) { return os << c.name; }

class NormalizeValues : public testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeValues, AppliesMeanAndScalePerChannel) {
  const NormalizeCase& c = GetParam();
  cv::Mat image(2, 3, CV_8UC3, cv::Scalar(0, 51, 255));

  Normalize().Apply(image, c.mean, c.scale, c.scale_to_unit);

  // Apply changes the element type in place from bytes to floats. The type is asserted first
  // because at<cv::Vec3f> below would misread any other layout.
  ASSERT_EQ(image.type(), CV_32FC3);
  ASSERT_EQ(image.size(), cv::Size(3, 2));
  for (int y = 0; y < image.rows; ++y) {
    for (int x = 0; x < image.cols; ++x) {
      const cv::Vec3f got = image.at<cv::Vec3f>(y, x);
      for (int ch = 0; ch < 3; ++ch) {
        // In byte_scale, channel 1 gives (51 - 2) * 2 = 98 and channel 2 gives (255 - 3) * 4 =
        // 1008.
        EXPECT_NEAR(got[ch], c.want[ch], 1e-5f) << "channel " << ch;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeValues,
    testing::Values(
        // The line models' parameters: 2v / 255 - 1.
        NormalizeCase{"line_models",
                      true,
                      {0.5f, 0.5f, 0.5f},
                      {2.0f, 2.0f, 2.0f},
                      cv::Vec3f(-1.0f, -0.6f, 1.0f)},
        // Each channel takes its own mean and scale.
        NormalizeCase{"detector",
                      true,
                      {0.485f, 0.456f, 0.406f},
                      {1.0f / 0.229f, 1.0f / 0.224f, 1.0f / 0.225f},
                      cv::Vec3f((0.0f - 0.485f) / 0.229f, (0.2f - 0.456f) / 0.224f,
                                (1.0f - 0.406f) / 0.225f)},
        // Without unit scaling the values stay on the 0..255 scale.
        NormalizeCase{"byte_scale",
                      false,
                      {1.0f, 2.0f, 3.0f},
                      {0.5f, 2.0f, 4.0f},
                      cv::Vec3f(-0.5f, 98.0f, 1008.0f)}),
    [](const testing::TestParamInfo<NormalizeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace Ketrun
