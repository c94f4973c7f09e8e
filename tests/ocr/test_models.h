#pragma once

#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "ocr/ocr_settings.h"

// The tiny models of tests/data/models: the detector fires on dark or
// saturated pixels; the recogniser reads red as "R", green as "G", blue as
// "B", black as a space and white as nothing, one time step per column; the
// classifier calls every line upside down with score 0.95.
namespace Ketrun::Testing {

inline std::string ModelDir(const std::string& name) {
  return std::string(KETRUN_SOURCE_DIR) + "/tests/data/models/" + name;
}
inline std::string KeysFile() { return ModelDir("keys.txt"); }

// Settings on the test models in which every member but use_gpu differs from
// its default and no two numbers are equal, so that a value handed to the
// wrong member shows. On the CPU, TensorRT and the GPU numbers are only held.
inline OcrSettings DistinctSettings() {
  OcrSettings s;
  s.gpu_id = 3;
  s.gpu_mem = 1234;
  s.cpu_threads = 5;
  s.enable_mkldnn = false;
  s.use_tensorrt = true;
  s.precision = "int8";
  s.det_model_dir = ModelDir("det");
  s.max_side_len = 768;
  s.det_db_thresh = 0.21;
  s.det_db_box_thresh = 0.43;
  s.det_db_unclip_ratio = 2.5;
  s.use_polygon_score = true;
  s.visualize = true;
  s.use_angle_cls = true;
  s.cls_model_dir = ModelDir("cls");
  s.cls_thresh = 0.77;
  s.rec_model_dir = ModelDir("rec");
  s.char_list_file = KeysFile();
  return s;
}

const cv::Scalar kRed(0, 0, 255), kGreen(0, 255, 0), kBlue(255, 0, 0), kBlack(0, 0, 0);

// A white page with one line per entry of `lines`, each a row of coloured
// blocks 30 pixels wide and 20 high, starting at (x, y).
struct Block {
  int x, y;
  std::vector<cv::Scalar> colours;
};
inline cv::Mat Page(int cols, int rows, const std::vector<Block>& lines) {
  cv::Mat page(rows, cols, CV_8UC3, cv::Scalar(255, 255, 255));
  for (const auto& line : lines) {
    for (size_t i = 0; i < line.colours.size(); ++i) {
      cv::rectangle(page, cv::Rect(line.x + 30 * static_cast<int>(i), line.y, 30, 20),
                    line.colours[i], cv::FILLED);
    }
  }
  return page;
}

}  // namespace Ketrun::Testing
