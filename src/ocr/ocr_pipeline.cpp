#include "ocr/ocr_pipeline.h"

#include <memory>

#include "main/flags.h"
#include "ocr/classifier.h"
#include "ocr/crnn_recognizer.h"
#include "ocr/db_detector.h"
#include "ocr/line_reader.h"
#include "ocr/text_box_sort.h"

namespace Ketrun {

namespace {

// The model wrappers, created at the first request and kept for the life of
// the process. Declared in this order so that the recogniser is released
// first and the detector last. A wrapper whose model cannot be loaded is not
// kept: the next request tries again.
std::shared_ptr<DBDetector> detector_holder;
std::shared_ptr<Classifier> classifier_holder;
std::shared_ptr<CRNNRecognizer> recognizer_holder;
// Reads the lines on as many lanes as SplitLineThreads gives cpu_threads;
// released before the wrappers whose clones it holds.
std::shared_ptr<LineReader> line_reader_holder;

}  // namespace

bool RunOcr(const cv::Mat& image, std::vector<TextBox>& boxes, std::vector<std::string>& texts) {
  if (!detector_holder) {
    detector_holder = std::make_shared<DBDetector>(
        FLAGS_det_model_dir, FLAGS_use_gpu, FLAGS_gpu_id, FLAGS_gpu_mem, FLAGS_cpu_threads,
        FLAGS_enable_mkldnn, FLAGS_max_side_len, FLAGS_det_db_thresh, FLAGS_det_db_box_thresh,
        FLAGS_det_db_unclip_ratio, FLAGS_use_polygon_score, FLAGS_visualize, FLAGS_use_tensorrt,
        FLAGS_precision);
  }
  if (FLAGS_use_angle_cls && !classifier_holder) {
    classifier_holder = std::make_shared<Classifier>(
        FLAGS_cls_model_dir, FLAGS_use_gpu, FLAGS_gpu_id, FLAGS_gpu_mem, FLAGS_cpu_threads,
        FLAGS_enable_mkldnn, FLAGS_cls_thresh, FLAGS_use_tensorrt, FLAGS_precision);
  }
  if (!recognizer_holder) {
    recognizer_holder = std::make_shared<CRNNRecognizer>(
        FLAGS_rec_model_dir, FLAGS_use_gpu, FLAGS_gpu_id, FLAGS_gpu_mem, FLAGS_cpu_threads,
        FLAGS_enable_mkldnn, FLAGS_char_list_file, FLAGS_use_tensorrt, FLAGS_precision);
  }
  if (!line_reader_holder || line_reader_holder->turns_lines() != FLAGS_use_angle_cls) {
    line_reader_holder = std::make_shared<LineReader>(
        FLAGS_use_angle_cls ? classifier_holder : nullptr, recognizer_holder,
        SplitLineThreads(FLAGS_cpu_threads).lanes);
  }
  const std::shared_ptr<DBDetector> detector = detector_holder;
  const std::shared_ptr<LineReader> line_reader = line_reader_holder;

  detector->Detect(image, boxes);
  SortTextBoxes(boxes);
  line_reader->Read(image, boxes, texts);
  return true;
}

}  // namespace Ketrun
