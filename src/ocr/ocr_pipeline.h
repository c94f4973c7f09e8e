#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "ocr/ocr_settings.h"
#include "utility/text_box.h"

namespace Ketrun {

class Classifier;
class CRNNRecognizer;
class DBDetector;
class LineReader;

// The OCR pipeline with its models: the detector, the classifier (only with
// use_angle_cls) and the recogniser, configured by the settings it is made
// with. The models are loaded at the first RunOcr, not here, and kept for the
// engine's life; an engine with other settings is another engine. Not safe
// for concurrent use.
class OcrEngine {
 public:
  explicit OcrEngine(OcrSettings settings);
  ~OcrEngine();
  OcrEngine(const OcrEngine&) = delete;
  OcrEngine& operator=(const OcrEngine&) = delete;

  // Finds the lines of text in `image` (8-bit, three channels, BGR): their
  // boxes in reading order, and one text per box. True when the run
  // completed. Loads the models that are not loaded yet: throws
  // paddle_infer::InferenceError when one cannot be (the next call tries
  // again), and ends the process when the dictionary cannot be opened.
  bool RunOcr(const cv::Mat& image, std::vector<TextBox>& boxes, std::vector<std::string>& texts);

  const OcrSettings& settings() const { return settings_; }

 private:
  void LoadModels();

  const OcrSettings settings_;
  // Declared in this order so that the recogniser is released first and the
  // detector last.
  std::shared_ptr<DBDetector> detector_;
  std::shared_ptr<Classifier> classifier_;
  std::shared_ptr<CRNNRecognizer> recognizer_;
  // Reads the lines on as many lanes as SplitLineThreads gives cpu_threads;
  // released before the wrappers whose clones it holds.
  std::shared_ptr<LineReader> line_reader_;
};

}  // namespace Ketrun
