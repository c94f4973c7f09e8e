#include <gtest/gtest.h>

#include <cstring>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "dicom_file.h"
#include "host/image_size.h"

namespace Ketrun {
namespace {

// Every format the image library writes here, at an odd size; the header
// must give that size, and every cut of its first 4 KB must be read safely.
TEST(ReadImageSize, EveryEncodableFormatAndEveryPrefixOfIt) {
  const cv::Mat colour(69, 77, CV_8UC3, cv::Scalar(10, 200, 30));
  cv::Mat grey, floats;
  cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
  colour.convertTo(floats, CV_32FC3, 1.0 / 255);
  struct Case {
    const char* extension;
    const cv::Mat& image;
    std::vector<int> params;
  };
  const Case cases[] = {
      {".png", colour, {}},
      {".jpg", colour, {}},
      {".jpg", colour, {cv::IMWRITE_JPEG_PROGRESSIVE, 1}},
      {".bmp", colour, {}},
      {".tiff", colour, {}},
      {".webp", colour, {}},
      {".webp", colour, {cv::IMWRITE_WEBP_QUALITY, 101}},  // lossless
      {".ppm", colour, {}},
      {".pgm", grey, {}},
      {".pbm", grey, {}},
      {".pam", colour, {}},
      {".pfm", floats, {}},
      {".sr", colour, {}},
      {".hdr", floats, {}},
      {".jp2", colour, {}},
  };
  for (const auto& c : cases) {
    // The Windows build has no TIFF, WebP or JPEG 2000 codec.
    if (!cv::haveImageWriter(std::string("x") + c.extension)) continue;
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(cv::imencode(c.extension, c.image, bytes, c.params)) << c.extension;
    ImageSize size;
    ASSERT_TRUE(ReadImageSize(bytes.data(), bytes.size(), size)) << c.extension;
    EXPECT_TRUE(HasImageSignature(bytes.data(), bytes.size())) << c.extension;
    EXPECT_EQ(size.width, 77u) << c.extension;
    EXPECT_EQ(size.height, 69u) << c.extension;
    for (size_t cut = 0; cut < std::min<size_t>(bytes.size(), 4096); ++cut) {
      // Exactly `cut` bytes on the heap, so that a read past them is seen.
      std::vector<unsigned char> prefix(bytes.begin(), bytes.begin() + static_cast<long>(cut));
      ImageSize partial;
      if (ReadImageSize(prefix.data(), prefix.size(), partial)) {
        EXPECT_EQ(partial.width, 77u) << c.extension << " cut at " << cut;
        EXPECT_EQ(partial.height, 69u) << c.extension << " cut at " << cut;
      }
    }
  }
}

// Bytes between JPEG segments, which the decoder skips (with a warning), do
// not hide the frame from the reader.
TEST(ReadImageSize, JpegWithBytesBetweenSegments) {
  // Garbage behind SOI and the first segment: plain bytes, and a stuffed 0xFF 0x00 whose next
  // two bytes would read as a long segment length (the decoder skips it as data).
  const std::vector<std::vector<unsigned char>> garbage = {{0x00, 0x42, 0x13},
                                                           {0xFF, 0xFF, 0x00, 0x01, 0x00, 0x42}};
  for (const auto& bytes : garbage) {
    std::vector<unsigned char> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", cv::Mat(69, 77, CV_8UC3, cv::Scalar(10, 200, 30)), jpeg));
    // Behind SOI and the first segment (its length in bytes 4 and 5).
    const size_t after_first = 4 + (static_cast<size_t>(jpeg[4]) << 8 | jpeg[5]);
    jpeg.insert(jpeg.begin() + static_cast<long>(after_first), bytes.begin(), bytes.end());
    const cv::Mat decoded = cv::imdecode(jpeg, cv::IMREAD_COLOR);
    ASSERT_EQ(decoded.cols, 77);
    ImageSize size;
    ASSERT_TRUE(ReadImageSize(jpeg.data(), jpeg.size(), size)) << bytes.size();
    EXPECT_EQ(size.width, 77u) << bytes.size();
    EXPECT_EQ(size.height, 69u) << bytes.size();
  }
}

// PFM header numbers end at white space only (the decoder converts each
// token as atoi does): wherever the decoder gives an image, the reader gives
// its size, so a header cannot announce fewer pixels than are decoded.
TEST(ReadImageSize, PfmHeadersReadAsTheDecoderReadsThem) {
  struct Case {
    const char* header;
    bool readable;
    uint64_t width, height;
  };
  const Case cases[] = {
      {"PF\n2 3\n-1\n", true, 2, 3},
      {"PF\n1;2 10\n-1\n", true, 1, 10},
      {"PF\n2x 3y\n-1\n", true, 2, 3},
      {"PF\n+2 3\n-1\n", true, 2, 3},
      {"Pf\n4\t5\n-1\n", true, 4, 5},
      {"PF\n002 3\n-1\n", true, 2, 3},
      {"PF\n-2 3\n-1\n", false, 0, 0},
      {"PF\nx 3\n-1\n", false, 0, 0},
      {"PF\n0 3\n-1\n", true, 0, 3},  // an empty image, which the request refuses
      {"PF\n1234567890123 3\n-1\n", false, 0, 0},
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> bytes(c.header, c.header + std::strlen(c.header));
    bytes.resize(bytes.size() + 4096, 0);  // pixels enough for every readable case
    ImageSize size;
    ASSERT_EQ(ReadImageSize(bytes.data(), bytes.size(), size), c.readable)
        << testing::PrintToString(std::string(c.header));
    cv::Mat decoded;
    try {
      decoded = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception&) {
    }
    if (c.readable) {
      EXPECT_EQ(size.width, c.width) << c.header;
      EXPECT_EQ(size.height, c.height) << c.header;
    }
    if (!decoded.empty()) {
      EXPECT_TRUE(c.readable) << c.header;
      EXPECT_EQ(static_cast<uint64_t>(decoded.cols), c.width) << c.header;
      EXPECT_EQ(static_cast<uint64_t>(decoded.rows), c.height) << c.header;
    }
  }
}

// The JP2 decoder takes its size from the ihdr box inside the header box
// jp2h and skips one placed anywhere else: a misplaced 1 x 1 ihdr must not
// stand for the image's size.
TEST(ReadImageSize, Jp2SizeOnlyFromTheHeaderBox) {
  if (!cv::haveImageWriter("x.jp2")) GTEST_SKIP() << "no JPEG 2000 codec";
  std::vector<unsigned char> jp2;
  ASSERT_TRUE(cv::imencode(".jp2", cv::Mat(69, 77, CV_8UC3, cv::Scalar(10, 200, 30)), jp2));
  // Length 22, "ihdr", height 1, width 1, 3 components of 8 bits, JPEG 2000 coded.
  const unsigned char misplaced[] = {0, 0, 0, 22, 'i', 'h', 'd', 'r', 0, 0, 0, 1, 0, 0, 0,
                                     1, 0, 3,  7, 7,   0,   0};
  // Behind the signature box (12 bytes) and the file type box, which must come first and second.
  ASSERT_GT(jp2.size(), 16u);
  const size_t ftyp_end = 12 + (static_cast<size_t>(jp2[12]) << 24 | static_cast<size_t>(jp2[13]) << 16 |
                                static_cast<size_t>(jp2[14]) << 8 | jp2[15]);
  ASSERT_LT(ftyp_end, jp2.size());
  jp2.insert(jp2.begin() + static_cast<long>(ftyp_end), misplaced, misplaced + sizeof(misplaced));
  const cv::Mat decoded = cv::imdecode(jp2, cv::IMREAD_COLOR);
  ASSERT_EQ(decoded.cols, 77);
  ASSERT_EQ(decoded.rows, 69);
  ImageSize size;
  ASSERT_TRUE(ReadImageSize(jp2.data(), jp2.size(), size));
  EXPECT_EQ(size.width, 77u);
  EXPECT_EQ(size.height, 69u);
}

TEST(ReadImageSize, HeadersOfHugeImagesAndNonImages) {
  // PNG signature and IHDR of a 30000 x 30000 image, without any pixel data.
  const unsigned char png[] = {0x89, 'P', 'N',  'G',  '\r', '\n', 0x1a, '\n', 0,    0,
                               0,    13,  'I',  'H',  'D',  'R',  0,    0,    0x75, 0x30,
                               0,    0,   0x75, 0x30, 8,    2,    0,    0,    0};
  ImageSize size;
  ASSERT_TRUE(ReadImageSize(png, sizeof(png), size));
  EXPECT_EQ(size.width, 30000u);
  EXPECT_EQ(size.height, 30000u);
  // A bottom-up and a top-down BMP: the height's sign is its row order.
  unsigned char bmp[26] = {'B', 'M'};
  bmp[14] = 40;
  bmp[18] = 0x10;  // width 16
  for (const unsigned char high : {0x00, 0xFF}) {
    bmp[22] = high == 0 ? 8 : 0xF8;  // +8 or -8
    bmp[23] = bmp[24] = bmp[25] = high;
    ASSERT_TRUE(ReadImageSize(bmp, sizeof(bmp), size));
    EXPECT_EQ(size.height, 8u);
  }
  const std::string text = "P6 # comment\n  4000000000 2\n255\n";
  ASSERT_TRUE(
      ReadImageSize(reinterpret_cast<const unsigned char*>(text.data()), text.size(), size));
  EXPECT_EQ(size.width, 4000000000u);
  for (const std::string& junk : {std::string(), std::string("GIF89a"), std::string(100, '\xff'),
                                  std::string("P6 99999999999999999999 1\n")}) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(junk.data());
    EXPECT_FALSE(ReadImageSize(bytes, junk.size(), size)) << junk;
    EXPECT_EQ(HasImageSignature(bytes, junk.size()), junk[0] == 'P') << junk;
  }
  // The image library's reading of these headers: any one character ends a
  // number; a second one, or a comment right behind a number, is malformed;
  // a comment ends at a carriage return as at a line feed.
  struct Header {
    std::string text;
    bool read;
  };
  for (const Header& h :
       {Header{"P5\n12\"10\n255\n", true}, Header{"P5\n12\n10\n255x", true},
        Header{"P5\n12\"\"10\n255\n", false}, Header{"P5\n12#c\n10\n255\n", false},
        Header{"P5 x12 10\n255\n", false}, Header{"P5\n12\n#c\r10\n255\n", true}}) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(h.text.data());
    EXPECT_EQ(ReadImageSize(bytes, h.text.size(), size), h.read) << h.text;
    if (h.read) {
      EXPECT_EQ(size.width * size.height, 120u) << h.text;
    }
    EXPECT_TRUE(HasImageSignature(bytes, h.text.size())) << h.text;
  }
  // A TIFF directory that repeats ImageWidth: the decoder keeps the first.
  const unsigned char tiff[] = {'I', 'I', 42, 0, 8, 0, 0,  0, 3,  0, 0, 1,
                                3,   0,   1,  0, 0, 0, 32, 0, 0,  0,         // ImageWidth 32
                                1,   1,   3,  0, 1, 0, 0,  0, 16, 0, 0, 0,   // ImageLength 16
                                0,   1,   3,  0, 1, 0, 0,  0, 0,  0, 0, 0};  // ImageWidth 0
  ASSERT_TRUE(ReadImageSize(tiff, sizeof(tiff), size));
  EXPECT_EQ(size.width, 32u);
  EXPECT_EQ(size.height, 16u);
  // DICOM: known, but not among the formats sized.
  const std::vector<unsigned char> dicom = Testing::DicomFile(77, 69, 77 * 69);
  EXPECT_STREQ(UnsafeImageFormat(dicom.data(), dicom.size()), "DICOM");
  EXPECT_FALSE(ReadImageSize(dicom.data(), dicom.size(), size));
  EXPECT_FALSE(HasImageSignature(dicom.data(), dicom.size()));
  EXPECT_EQ(UnsafeImageFormat(dicom.data(), 131), nullptr);
  for (const std::string hdr : {"#?RADIANCE\n", "#?RGBE\n"}) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(hdr.data());
    EXPECT_STREQ(UnsafeImageFormat(bytes, hdr.size()), "Radiance HDR");
  }
  for (const std::string pfm : {"PF\n", "Pf\t"}) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(pfm.data());
    EXPECT_STREQ(UnsafeImageFormat(bytes, pfm.size()), "PFM");
  }
  for (const std::string other : {"P6\n", "PF", "PFx"}) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(other.data());
    EXPECT_EQ(UnsafeImageFormat(bytes, other.size()), nullptr) << other;
  }
  EXPECT_FALSE(ReadImageSize(nullptr, 0, size));
}

}  // namespace
}  // namespace Ketrun
