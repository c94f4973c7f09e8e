#include "main/settings_check.h"

#include <cmath>

#include "main/flags.h"

namespace Ketrun {

namespace {

// "--name=value" as the flag library holds the value.
std::string Given(const char* name) {
  std::string value;
  gflags::GetCommandLineOption(name, &value);
  return std::string("--") + name + "=" + value;
}

}  // namespace

std::string UnusableEngineSetting() {
  const struct {
    const char* name;
    int32_t value;
  } sizes[] = {{"max_side_len", FLAGS_max_side_len}, {"max_image_pixels", FLAGS_max_image_pixels}};
  for (const auto& size : sizes) {
    if (size.value <= 0) return Given(size.name) + ": must be greater than 0";
  }
  const struct {
    const char* name;
    double value;
  } thresholds[] = {{"det_db_thresh", FLAGS_det_db_thresh},
                    {"det_db_box_thresh", FLAGS_det_db_box_thresh},
                    {"cls_thresh", FLAGS_cls_thresh}};
  for (const auto& threshold : thresholds) {
    // Written so that NaN fails too.
    if (!(threshold.value >= 0.0 && threshold.value <= 1.0)) {
      return Given(threshold.name) + ": must lie in [0, 1]";
    }
  }
  if (!(std::isfinite(FLAGS_det_db_unclip_ratio) && FLAGS_det_db_unclip_ratio > 0.0)) {
    return Given("det_db_unclip_ratio") + ": must be a positive finite number";
  }
  return {};
}

}  // namespace Ketrun
