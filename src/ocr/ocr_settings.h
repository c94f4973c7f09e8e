#pragma once

#include <string>

namespace Ketrun {

// Everything the OCR engine is configured with: the device settings shared by
// the three models, each model's own settings, and whether lines are turned.
// Each member bears the name of the worker flag it is read from; the defaults
// are the flags' defaults (the flags take theirs from here), except the paths,
// which are empty: the worker's lie next to its executable.
struct OcrSettings {
  bool use_gpu = false;
  int gpu_id = 0;
  int gpu_mem = 4000;
  int cpu_threads = 2;
  bool enable_mkldnn = true;
  bool use_tensorrt = false;
  std::string precision = "fp32";

  std::string det_model_dir;
  int max_side_len = 4096;
  double det_db_thresh = 0.3;
  double det_db_box_thresh = 0.5;
  double det_db_unclip_ratio = 1.6;
  bool use_polygon_score = false;
  bool visualize = false;

  bool use_angle_cls = false;
  std::string cls_model_dir;
  double cls_thresh = 0.9;

  std::string rec_model_dir;
  std::string char_list_file;
};

}  // namespace Ketrun
