#pragma once

#include <opencv2/core.hpp>

#include "utility/text_box.h"

namespace Ketrun {

// Cuts one text box out of the image and straightens it: the corners p0, p1,
// p2, p3 are mapped onto an upright rectangle as wide as the edge p0-p1 and as
// high as the edge p0-p3 (both truncated). A result at least 1.5 times taller
// than wide is turned 90 degrees counter-clockwise.
//
// The image is not changed and shares no pixels with the result. A box whose
// corners all share one x or one y encloses no pixels and gives an empty image.
cv::Mat CropTextRegion(const cv::Mat& image, TextBox box);

}  // namespace Ketrun
