#pragma once

#include <string>
#include <vector>

#include "utility/text_box.h"

namespace Ketrun {

constexpr const char* kEmptyResultMessage = "Empty result";

// The serialised result document of one request: one entry per box and text.
std::string BuildResultDocument(const std::vector<TextBox>& boxes,
                                const std::vector<std::string>& texts);

// The serialised result document of a request whose processing failed:
// "errorCode" 3, `description` as "errorMessage", "result" null.
std::string BuildFailureDocument(const std::string& description);

}  // namespace Ketrun
