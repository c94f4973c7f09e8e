#include "preprocess/model_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace Ketrun {
namespace {

// The models' inputs, written one channel at a time, are the values of
// Normalize then Permute of the whole image, bit for bit.
TEST(WriteModelInput, EqualsNormaliseThenPermuteOfTheWholeImage) {
  struct Case {
    const char* name;
    std::vector<float> mean, scale;
    bool scale_to_unit;
    cv::Rect area;  // of a larger image: a view whose rows are not continuous
  };
  const Case cases[] = {
      {"detector",
       {0.485f, 0.456f, 0.406f},
       {1 / 0.229f, 1 / 0.224f, 1 / 0.225f},
       true,
       cv::Rect(0, 0, 61, 37)},
      {"line_models", {0.5f, 0.5f, 0.5f}, {2.0f, 2.0f, 2.0f}, true, cv::Rect(0, 0, 61, 37)},
      {"byte_scale", {1.0f, 2.0f, 3.0f}, {0.5f, 2.0f, 4.0f}, false, cv::Rect(0, 0, 61, 37)},
      {"view", {0.5f, 0.5f, 0.5f}, {2.0f, 2.0f, 2.0f}, true, cv::Rect(5, 3, 32, 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat page(37, 61, CV_8UC3);
    cv::randu(page, 0, 256);
    const cv::Mat image = page(c.area);
    const cv::Mat original = image.clone();
    const size_t count = 3 * image.total();

    cv::Mat whole = image.clone();
    Normalize().Apply(whole, c.mean, c.scale, c.scale_to_unit);
    std::vector<float> expected(count);
    Permute().Apply(whole, expected.data());

    std::vector<float> got(count, std::nanf(""));
    Normalize normalizer;
    Permute permuter;
    WriteModelInput(image, normalizer, permuter, c.mean, c.scale, c.scale_to_unit, got.data());
    EXPECT_EQ(std::memcmp(got.data(), expected.data(), count * sizeof(float)), 0);
    EXPECT_EQ(cv::norm(image, original, cv::NORM_INF), 0.0);  // the image is left as it was
  }
}

}  // namespace
}  // namespace Ketrun
