/*
 * Finds the first engine setting that cannot work and words the message for it. Sizes are checked
 * first, then thresholds, then the unclip ratio, and the first failure ends the search. The
 * overloads of Given format the value by its type.
 */
#include "main/settings_check.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace Ketrun {

namespace {

// "--name=value", the value in the flag library's own format, so that the
// message shows what the library parsed.
std::string Given(const char* name, int32_t value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%" PRId32, value);
  return std::string("--") + name + "=" + text;
}

std::string Given(const char* name, double value) {
  // 17 significant digits identify a double exactly, so a given 1.1 is shown as
  // 1.1000000000000001.
  char text[64];
  std::snprintf(text, sizeof(text), "%.17g", value);
  return std::string("--") + name + "=" + text;
}

}  // namespace

std::string UnusableEngineSetting(const OcrSettings& ocr, const HostLinkSettings& link) {
  const struct {
    const char* name;
    int32_t value;
  } sizes[] = {{"max_side_len", ocr.max_side_len}, {"max_image_pixels", link.max_image_pixels}};
  for (const auto& size : sizes) {
    if (size.value <= 0) return Given(size.name, size.value) + ": must be greater than 0";
  }
  const struct {
    const char* name;
    double value;
  } thresholds[] = {{"det_db_thresh", ocr.det_db_thresh},
                    {"det_db_box_thresh", ocr.det_db_box_thresh},
                    {"cls_thresh", ocr.cls_thresh}};
  for (const auto& threshold : thresholds) {
    // Written so that NaN fails too.
    if (!(threshold.value >= 0.0 && threshold.value <= 1.0)) {
      return Given(threshold.name, threshold.value) + ": must lie in [0, 1]";
    }
  }
  // Infinity would pass the comparison with 0, so isfinite has to refuse it.
  if (!(std::isfinite(ocr.det_db_unclip_ratio) && ocr.det_db_unclip_ratio > 0.0)) {
    return Given("det_db_unclip_ratio", ocr.det_db_unclip_ratio) +
           ": must be a positive finite number";
  }
  // The empty string is the success value that main tests for.
  return {};
}

}  // namespace Ketrun
