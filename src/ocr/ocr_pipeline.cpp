/*
 * Chains detection, sorting and line reading over models that are loaded on demand and then kept.
 */
#include "ocr/ocr_pipeline.h"

#include <utility>

#include "ocr/classifier.h"
#include "ocr/crnn_recognizer.h"
#include "ocr/db_detector.h"
#include "ocr/line_reader.h"
#include "ocr/text_box_sort.h"

namespace Ketrun {

OcrEngine::OcrEngine(OcrSettings settings) : settings_(std::move(settings)) {}

OcrEngine::~OcrEngine() = default;

void OcrEngine::LoadModels() {
  // A wrapper whose model cannot be loaded is not kept: the next request
  // tries again.
  if (!detector_) detector_ = DBDetector::FromSettings(settings_);
  // Stays empty when angle classification is off; the line reader then skips turning.
  if (settings_.use_angle_cls && !classifier_) classifier_ = Classifier::FromSettings(settings_);
  if (!recognizer_) recognizer_ = CRNNRecognizer::FromSettings(settings_);
  // Built last, since it shares the wrappers above and clones them for further lanes.
  if (!line_reader_) {
    line_reader_ = std::make_shared<LineReader>(classifier_, recognizer_,
                                                SplitLineThreads(settings_.cpu_threads).lanes);
  }
}

bool OcrEngine::RunOcr(const cv::Mat& image, std::vector<TextBox>& boxes,
                       std::vector<std::string>& texts) {
  LoadModels();
  detector_->Detect(image, boxes);
  SortTextBoxes(boxes);
  // Detect replaces `boxes` but this appends to `texts`, so the indices match only if `texts` came
  // in empty.
  line_reader_->Read(image, boxes, texts);
  return true;
}

}  // namespace Ketrun
