#include "ocr/ocr_pipeline.h"

namespace Ketrun {

// The detector, classifier and recogniser are not part of the engine yet, so
// no line is found in any image.
bool RunOcr(const cv::Mat&, std::vector<TextBox>&, std::vector<std::string>&) { return true; }

}  // namespace Ketrun
