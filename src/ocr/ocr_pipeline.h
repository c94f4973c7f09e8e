#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "utility/text_box.h"

namespace Ketrun {

// Finds the lines of text in `image` (8-bit, three channels, BGR): their boxes
// in reading order, and one text per box. True when the run completed.
bool RunOcr(const cv::Mat& image, std::vector<TextBox>& boxes, std::vector<std::string>& texts);

}  // namespace Ketrun
