// The header size reader against the image library's decoders on arbitrary
// bytes. The worker decodes only images whose size it read (and refuses or
// passes over the rest without decoding them); that bounds what decoding
// allocates when an image that decodes never has more pixels than its header
// gave. Also: a size is read only behind a signature that HasImageSignature
// knows. (Bytes without such a signature can still decode: libwebp takes a
// bare VP8/VP8L bitstream without its RIFF container. The worker passes them
// over as no image.)

#include <cstddef>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>

#include "ascii_json.h"
#include "host/image_size.h"

namespace {

// Larger headers are not decoded: the runs would spend their time allocating.
constexpr uint64_t kLargestDecoded = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  cv::setNumThreads(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Ketrun::Fuzzing::Require;
  const std::vector<unsigned char> bytes(data, data + size);
  Ketrun::ImageSize header;
  const bool sized = Ketrun::ReadImageSize(bytes.data(), bytes.size(), header);
  const bool signature = Ketrun::HasImageSignature(bytes.data(), bytes.size());
  Require(!sized || signature, "a size is read only behind a signature");
  // Refused by the worker undecoded (the DICOM reader aborts on some malformed
  // files, the HDR reader leaves one open for each).
  if (Ketrun::UnsafeImageFormat(bytes.data(), bytes.size()) != nullptr) return 0;
  // Bytes without a size are not decoded by the worker (and the decoder may
  // allocate anything for them).
  if (!sized || header.width * header.height > kLargestDecoded) return 0;
  cv::Mat image;
  try {
    image = cv::imdecode(bytes, cv::IMREAD_UNCHANGED | cv::IMREAD_IGNORE_ORIENTATION);
  } catch (const cv::Exception&) {
    return 0;
  }
  if (image.empty()) return 0;
  Require(static_cast<uint64_t>(image.cols) * static_cast<uint64_t>(image.rows) <=
              header.width * header.height,
          "the decoder yields no more pixels than the header gives");
  return 0;
}
