#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/host_link_settings.h"
#include "ocr/ocr_pipeline.h"
#include "utility/text_box.h"

namespace Ketrun {

// A request the handler will not serve; what() is the reply's errorMessage
// (errorCode 3).
struct RequestRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The request handler: decodes the encoded image at the start of the shared
// buffer and runs `engine` on it; `settings` give the buffer's size and
// max_image_pixels. False, with both lists left empty, when there is no image
// to read (no buffer, a count of 0, a count above the buffer's size, or bytes
// that are no image: none of the formats whose size ReadImageSize reads, or
// bytes that do not decode). Throws RequestRefused
// before any pixel is decoded: for an image whose header gives more than
// max_image_pixels pixels, for bytes with the signature of such a format but
// no size that can be read, and for a DICOM or Radiance HDR file
// (UnsafeImageFormat); and before the buffer is read, when the host has
// shrunk the shared buffer below `count` bytes. Only images whose size was
// read and passed are decoded.
bool HandleImageRequest(OcrEngine& engine, const HostLinkSettings& settings,
                        const unsigned char* buffer, uint32_t count, std::vector<TextBox>& boxes,
                        std::vector<std::string>& texts);

}  // namespace Ketrun
