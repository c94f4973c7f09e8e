#pragma once

#include <string>

#include "host/host_link_settings.h"
#include "ocr/ocr_settings.h"

namespace Ketrun {

// Checks the engine settings that no image could be served with: a size of 0
// or less (max_side_len, max_image_pixels), a threshold outside [0, 1]
// (det_db_thresh, det_db_box_thresh, cls_thresh) and an unclip ratio that is
// not a positive finite number. Returns an empty string when all can work,
// else what is wrong with the first one that cannot, naming the flag and the
// value it was given, written as the flag library writes it.
std::string UnusableEngineSetting(const OcrSettings& ocr, const HostLinkSettings& link);

}  // namespace Ketrun
