#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "host/image_request.h"
#include "main/flags.h"

namespace Ketrun {
namespace {

std::vector<unsigned char> EncodedImage() {
  cv::Mat image(40, 60, CV_8UC3, cv::Scalar(255, 255, 255));
  std::vector<unsigned char> png;
  cv::imencode(".png", image, png);
  return png;
}

class HandleImageRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FLAGS_shared_buffer_size = 4096;
    const std::string models = std::string(KETRUN_SOURCE_DIR) + "/tests/data/models";
    FLAGS_det_model_dir = models + "/det";
    FLAGS_rec_model_dir = models + "/rec";
    FLAGS_char_list_file = models + "/keys.txt";
  }
  std::vector<TextBox> boxes;
  std::vector<std::string> texts;
};

TEST_F(HandleImageRequestTest, DecodesAnImageAndRunsThePipeline) {
  std::vector<unsigned char> buffer = EncodedImage();
  ASSERT_LT(buffer.size(), 4096u);
  EXPECT_TRUE(HandleImageRequest(buffer.data(), static_cast<uint32_t>(buffer.size()), boxes, texts));
}

TEST_F(HandleImageRequestTest, RequestsWithoutAnImage) {
  std::vector<unsigned char> png = EncodedImage();
  std::vector<unsigned char> garbage(300, 0x5A);
  struct Case {
    const char* what;
    const unsigned char* buffer;
    uint32_t count;
  };
  const Case cases[] = {
      {"no buffer", nullptr, 100},
      {"count 0", png.data(), 0},
      {"bytes that are no image", garbage.data(), static_cast<uint32_t>(garbage.size())},
      {"a truncated image", png.data(), static_cast<uint32_t>(png.size() / 2)},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(HandleImageRequest(c.buffer, c.count, boxes, texts)) << c.what;
    EXPECT_TRUE(boxes.empty() && texts.empty()) << c.what;
  }
}

TEST_F(HandleImageRequestTest, CountAboveTheBufferSizeReadsNothing) {
  // The image lies at the start of a buffer declared smaller than the count;
  // the handler must not look past the declared size, where nothing is mapped.
  std::vector<unsigned char> png = EncodedImage();
  FLAGS_shared_buffer_size = static_cast<int32_t>(png.size()) - 1;
  EXPECT_FALSE(HandleImageRequest(png.data(), static_cast<uint32_t>(png.size()), boxes, texts));
  EXPECT_FALSE(HandleImageRequest(png.data(), 0xFFFFFFFFu, boxes, texts));
  FLAGS_shared_buffer_size = static_cast<int32_t>(png.size());
  EXPECT_TRUE(HandleImageRequest(png.data(), static_cast<uint32_t>(png.size()), boxes, texts));
}

}  // namespace
}  // namespace Ketrun
