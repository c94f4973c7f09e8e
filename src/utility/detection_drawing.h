#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "utility/text_box.h"

namespace Ketrun {

// Draws every box as a closed green outline onto a copy of the image, writes
// the copy to "./ocr_vis.png" (replacing an earlier file) and says so on
// standard output. The image is not changed.
void DrawTextBoxes(const cv::Mat& image, const std::vector<TextBox>& boxes);

}  // namespace Ketrun
