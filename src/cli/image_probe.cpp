/*
 * Decodes encoded images with OpenCV to find out whether they are images, how large they are, and
 * in what form a browser can show them. DescribeImage fills the page from one decode, and both
 * public functions treat an empty matrix as failure.
 */
#include "cli/image_probe.h"

#include <cstring>
#include <string>

#include <opencv2/imgcodecs.hpp>

namespace Ketrun::Cli {

namespace {

// The MIME type of an encoding every browser shows, by its signature; empty
// for others.
std::string BrowserImageType(const std::vector<unsigned char>& bytes) {
  const auto starts = [&](const char* magic, size_t at = 0) {
    const size_t length = std::strlen(magic);
    // The length test comes first so that short input is not read past its end: "WEBP" at 8 needs
    // at least 12 bytes.
    return bytes.size() >= at + length && std::memcmp(bytes.data() + at, magic, length) == 0;
  };
  if (starts("\x89PNG\r\n\x1a\n")) return "image/png";
  if (starts("\xFF\xD8\xFF")) return "image/jpeg";
  if (starts("GIF87a") || starts("GIF89a")) return "image/gif";
  if (starts("BM")) return "image/bmp";
  if (starts("RIFF") && starts("WEBP", 8)) return "image/webp";
  return "";
}

cv::Mat Decode(const std::vector<unsigned char>& bytes) {
  if (bytes.empty()) return {};
  try {
    return cv::imdecode(bytes, cv::IMREAD_COLOR);
  } catch (const cv::Exception&) {
    // An exception ends up as an empty matrix, the same as data imdecode does not recognise.
    return {};
  }
}

}  // namespace

bool Decodes(const std::vector<unsigned char>& bytes) { return !Decode(bytes).empty(); }

bool DescribeImage(const std::vector<unsigned char>& bytes, FormatNeeds needs, Page& page) {
  // Returns true without looking at the bytes, so true does not prove here that they decode.
  if (!needs.size && !needs.picture) return true;
  const cv::Mat image = Decode(bytes);
  if (image.empty()) return false;
  page.width = image.cols;
  page.height = image.rows;
  if (needs.picture) {
    page.picture_type = BrowserImageType(bytes);
    if (!page.picture_type.empty()) {
      page.picture = bytes;
    } else {
      page.picture_type = "image/png";
      if (!cv::imencode(".png", image, page.picture)) return false;
    }
  }
  return true;
}

}  // namespace Ketrun::Cli
