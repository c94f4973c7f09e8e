#include "host/image_request.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "main/flags.h"
#include "ocr/ocr_pipeline.h"

namespace Ketrun {

bool HandleImageRequest(const unsigned char* buffer, uint32_t count,
                        std::vector<TextBox>& boxes, std::vector<std::string>& texts) {
  if (buffer == nullptr || count == 0) return false;
  // The buffer holds shared_buffer_size bytes; nothing beyond it is read.
  if (count > static_cast<uint32_t>(FLAGS_shared_buffer_size)) return false;

  const std::vector<unsigned char> bytes(buffer, buffer + count);
  const cv::Mat image = cv::imdecode(bytes, cv::IMREAD_COLOR);
  if (image.empty()) return false;
  return RunOcr(image, boxes, texts);
}

}  // namespace Ketrun
