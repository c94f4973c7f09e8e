// ketrun_box_dump: the worker's box extraction on a probability map read from
// a file, for comparison with the training code's copy of it
// (training/det/postprocess.py, through which the detector's F1 is measured).
//
//   ketrun_box_dump MAP RATIO_H RATIO_W IMAGE_H IMAGE_W
//
// MAP holds "KPM1", the rows and the columns (uint32 little-endian each), then
// rows x cols float32 little-endian probabilities. The map goes through the
// detector's mask (DetectionMask) and TextBoxExtractor with the worker's
// default settings, the boxes are mapped onto an IMAGE_H x IMAGE_W image with
// the resize ratios given, and each box is printed on one line in the
// extractor's order:
//   map x0 y0 x1 y1 x2 y2 x3 y3      (ExtractBoxes, map coordinates)
//   image x0 y0 x1 y1 x2 y2 x3 y3    (MapBoxesToImage; these may be fewer)
// Exits 2 on a malformed file or arguments.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "ocr/db_detector.h"
#include "ocr/ocr_settings.h"
#include "postprocess/text_box_extractor.h"

namespace {

constexpr char kMagic[4] = {'K', 'P', 'M', '1'};
constexpr std::size_t kHeaderBytes = 12;
constexpr std::uint32_t kMaxSide = 8192;  // larger than any map the detector makes

std::uint32_t ReadU32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The map of `bytes`, or an empty Mat when they are not a well-formed map file.
cv::Mat ParseMap(const std::vector<unsigned char>& bytes) {
  if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    return cv::Mat();
  }
  const std::uint32_t rows = ReadU32(bytes.data() + 4);
  const std::uint32_t cols = ReadU32(bytes.data() + 8);
  if (rows == 0 || cols == 0 || rows > kMaxSide || cols > kMaxSide) return cv::Mat();
  const std::size_t count = static_cast<std::size_t>(rows) * cols;
  if (bytes.size() - kHeaderBytes != count * sizeof(float)) return cv::Mat();
  cv::Mat map(static_cast<int>(rows), static_cast<int>(cols), CV_32FC1);
  const unsigned char* p = bytes.data() + kHeaderBytes;
  for (std::size_t i = 0; i < count; ++i, p += 4) {
    const std::uint32_t bits = ReadU32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    map.at<float>(static_cast<int>(i / cols), static_cast<int>(i % cols)) = v;
  }
  return map;
}

bool ParseNumber(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end != text && *end == '\0';
}

void PrintBoxes(const char* label, const std::vector<Ketrun::TextBox>& boxes) {
  for (const Ketrun::TextBox& box : boxes) {
    std::printf("%s", label);
    for (const std::vector<int>& corner : box) std::printf(" %d %d", corner[0], corner[1]);
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s MAP RATIO_H RATIO_W IMAGE_H IMAGE_W\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  const cv::Mat map = ParseMap(bytes);
  double ratio_h = 0, ratio_w = 0, image_h = 0, image_w = 0;
  if (map.empty() || !ParseNumber(argv[2], ratio_h) || !ParseNumber(argv[3], ratio_w) ||
      !ParseNumber(argv[4], image_h) || !ParseNumber(argv[5], image_w) || ratio_h <= 0 ||
      ratio_w <= 0 || image_h < 1 || image_w < 1 || image_h > kMaxSide || image_w > kMaxSide) {
    std::fprintf(stderr, "%s: not a map file or bad arguments\n", argv[1]);
    return 2;
  }

  const Ketrun::OcrSettings defaults;
  const Ketrun::TextBoxExtractor extractor;
  const std::vector<Ketrun::TextBox> boxes = extractor.ExtractBoxes(
      map, Ketrun::DetectionMask(map, defaults.det_db_thresh),
      static_cast<float>(defaults.det_db_box_thresh),
      static_cast<float>(defaults.det_db_unclip_ratio), defaults.use_polygon_score);
  const cv::Mat image(static_cast<int>(image_h), static_cast<int>(image_w), CV_8UC1);
  PrintBoxes("map", boxes);
  PrintBoxes("image", extractor.MapBoxesToImage(boxes, static_cast<float>(ratio_h),
                                                static_cast<float>(ratio_w), image));
  return 0;
}
