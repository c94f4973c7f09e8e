#include "host/image_request.h"

#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "host/host_link.h"
#include "host/image_size.h"
#include "ocr/ocr_pipeline.h"

namespace Ketrun {

bool HandleImageRequest(OcrEngine& engine, const HostLinkSettings& settings,
                        const unsigned char* buffer, uint32_t count, std::vector<TextBox>& boxes,
                        std::vector<std::string>& texts) {
  if (buffer == nullptr || count == 0) return false;
  // The buffer holds shared_buffer_size bytes; nothing beyond it is read.
  if (count > static_cast<uint32_t>(settings.shared_buffer_size)) return false;

  // The view covers shared_buffer_size bytes, but reading a page past the
  // object's end would fault: the host may have shrunk it since.
  const Platform::SharedMapping& mapping = HostLink().mapping;
  if (mapping && buffer == HostLink().buffer_view.data() &&
      !Platform::SharedMappingHolds(mapping, count)) {
    throw RequestRefused("Shared buffer shrunk below the request's " + std::to_string(count) +
                         " bytes");
  }

  const std::vector<unsigned char> bytes(buffer, buffer + count);
  ImageSize size;
  if (const char* format = UnsafeImageFormat(bytes.data(), bytes.size())) {
    throw RequestRefused(std::string(format) + " images are not accepted");
  }
  // Only images whose size was read are decoded: a decoder allocates what
  // its header says, and some accept headers that the size reader does not.
  if (!ReadImageSize(bytes.data(), bytes.size(), size)) {
    if (HasImageSignature(bytes.data(), bytes.size())) {
      throw RequestRefused("Image size not readable from its header");
    }
    return false;
  }
  if (size.width * size.height > static_cast<uint64_t>(settings.max_image_pixels)) {
    throw RequestRefused("Image too large: " + std::to_string(size.width) + " x " +
                         std::to_string(size.height) + " pixels, above the limit of " +
                         std::to_string(settings.max_image_pixels) + " pixels");
  }
  const cv::Mat image = cv::imdecode(bytes, cv::IMREAD_COLOR);
  if (image.empty()) return false;
  return engine.RunOcr(image, boxes, texts);
}

}  // namespace Ketrun
