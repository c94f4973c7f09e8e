/*
 * Drives HandleImageRequest with a real engine on the small test models, passing plain memory in
 * place of the shared buffer. The fixture holds the engine, the link settings and the two output
 * lists; a test adjusts link, then calls Handle. Two outcomes besides success are told apart:
 * false when there is no usable image, and a RequestRefused exception when the image is too large.
 */
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "host/image_request.h"

namespace Ketrun {
namespace {

std::vector<unsigned char> EncodedImage() {
  // Rows come first in cv::Mat, so the image is 60 wide and 40 high.
  cv::Mat image(40, 60, CV_8UC3, cv::Scalar(255, 255, 255));
  std::vector<unsigned char> png;
  cv::imencode(".png", image, png);
  return png;
}

OcrSettings TestModels() {
  const std::string models = std::string(KETRUN_SOURCE_DIR) + "/tests/data/models";
  OcrSettings settings;
  settings.det_model_dir = models + "/det";
  settings.rec_model_dir = models + "/rec";
  settings.char_list_file = models + "/keys.txt";
  return settings;
}

// GoogleTest builds a new fixture for each test, so limits changed in link do not carry over.
// Within one test, boxes and texts are shared by successive Handle calls.
class HandleImageRequestTest : public ::testing::Test {
 protected:
  // The size is only declared here; no buffer of 4096 bytes is allocated. Tests must keep their
  // image below it or set their own value.
  void SetUp() override { link.shared_buffer_size = 4096; }

  bool Handle(const unsigned char* buffer, uint32_t count) {
    return HandleImageRequest(engine, link, buffer, count, boxes, texts);
  }

  OcrEngine engine{TestModels()};
  HostLinkSettings link;
  std::vector<TextBox> boxes;
  std::vector<std::string> texts;
};

TEST_F(HandleImageRequestTest, DecodesAnImageAndRunsThePipeline) {
  std::vector<unsigned char> buffer = EncodedImage();
  ASSERT_LT(buffer.size(), 4096u);
  EXPECT_TRUE(Handle(buffer.data(), static_cast<uint32_t>(buffer.size())));
}

// The counts lie within the declared 4096 bytes, so the refusal comes from the pointer, the zero
// count or the content, not from the size limit.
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
    EXPECT_FALSE(Handle(c.buffer, c.count)) << c.what;
    EXPECT_TRUE(boxes.empty() && texts.empty()) << c.what;
  }
}

TEST_F(HandleImageRequestTest, CountAboveTheBufferSizeReadsNothing) {
  // The image lies at the start of a buffer declared smaller than the count;
  // the handler must not look past the declared size, where nothing is mapped.
  std::vector<unsigned char> png = EncodedImage();
  // One byte short of the image is refused and the exact size is accepted, so the limit is
  // inclusive. The whole image is in memory, so only the declared size can cause the refusal.
  link.shared_buffer_size = static_cast<int32_t>(png.size()) - 1;
  EXPECT_FALSE(Handle(png.data(), static_cast<uint32_t>(png.size())));
  // The largest count would turn into -1 as a signed 32-bit number and slip under a signed
  // comparison with the size.
  EXPECT_FALSE(Handle(png.data(), 0xFFFFFFFFu));
  link.shared_buffer_size = static_cast<int32_t>(png.size());
  EXPECT_TRUE(Handle(png.data(), static_cast<uint32_t>(png.size())));
}

TEST_F(HandleImageRequestTest, ImagesAboveMaxImagePixelsAreRefused) {
  std::vector<unsigned char> png = EncodedImage();  // 60 x 40
  const auto count = static_cast<uint32_t>(png.size());
  // The image has 60 x 40 = 2400 pixels: a limit of 2399 throws, and 2400 lets it through.
  link.max_image_pixels = 60 * 40 - 1;
  EXPECT_THROW(Handle(png.data(), count), RequestRefused);
  link.max_image_pixels = 60 * 40;
  EXPECT_TRUE(Handle(png.data(), count));
}

}  // namespace
}  // namespace Ketrun
