#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "utility/text_box.h"

namespace Ketrun {

// The request handler: decodes the encoded image at the start of the shared
// buffer and runs the OCR pipeline on it. False, with both lists left empty,
// when there is no image to read (no buffer, a count of 0, a count above the
// buffer's size, or bytes that do not decode to an image).
bool HandleImageRequest(const unsigned char* buffer, uint32_t count,
                        std::vector<TextBox>& boxes, std::vector<std::string>& texts);

}  // namespace Ketrun
