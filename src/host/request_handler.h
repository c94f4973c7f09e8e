#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "utility/text_box.h"

namespace Ketrun {

// Serves one request: reads `count` bytes at `buffer` (the shared buffer's
// start) and fills the empty box and text lists. True on success.
using RequestHandler =
    std::function<bool(const unsigned char* buffer, uint32_t count, std::vector<TextBox>& boxes,
                       std::vector<std::string>& texts)>;

}  // namespace Ketrun
