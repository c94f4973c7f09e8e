/*
 * Reads the text of one line image. Recognize resizes the line to the model's input, runs the
 * model and hands the scores to DecodeGreedy, which turns the best class of each step into an
 * entry of char_list. The order of char_list must therefore match the model's classes.
 */
#include "ocr/crnn_recognizer.h"

#include "ocr/line_reader.h"
#include "ocr/model_run.h"
#include "ocr/predictor_config.h"
#include "utility/dictionary.h"

namespace Ketrun {

CRNNRecognizer::CRNNRecognizer(const std::string& model_dir, bool use_gpu_, int gpu_id_,
                               int gpu_mem_, int cpu_threads_, bool enable_mkldnn_,
                               const std::string& label_path, bool use_tensorrt_,
                               const std::string& precision_)
    : use_gpu(use_gpu_),
      gpu_id(gpu_id_),
      gpu_mem(gpu_mem_),
      cpu_threads(cpu_threads_),
      enable_mkldnn(enable_mkldnn_),
      use_tensorrt(use_tensorrt_),
      precision(precision_) {
  char_list = LoadUsableDictionary(label_path);
  // Index 0 is the class DecodeGreedy never prints, so the dictionary starts at 1 and the space
  // comes last: entries a, b, c make a class 1 and the space class 4.
  char_list.insert(char_list.begin(), "#");
  char_list.push_back(" ");
  LoadPredictor(model_dir);
}

std::shared_ptr<CRNNRecognizer> CRNNRecognizer::FromSettings(const OcrSettings& s) {
  return std::make_shared<CRNNRecognizer>(s.rec_model_dir, s.use_gpu, s.gpu_id, s.gpu_mem,
                                          s.cpu_threads, s.enable_mkldnn, s.char_list_file,
                                          s.use_tensorrt, s.precision);
}

void CRNNRecognizer::LoadPredictor(const std::string& model_dir) {
  const int threads = SplitLineThreads(cpu_threads).threads_per_lane;
  PredictorSettings settings{use_gpu,       gpu_id,       gpu_mem,  threads,
                             enable_mkldnn, use_tensorrt, precision};
  predictor = CreateModelPredictor(ModelKind::kRecognizer, model_dir, settings);
}

std::shared_ptr<CRNNRecognizer> CRNNRecognizer::Clone() const {
  auto clone = std::make_shared<CRNNRecognizer>(*this);
  // Replaces the predictor shared by the copy, so that both recognizers can run at the same time.
  clone->predictor = predictor->Clone();
  return clone;
}

std::string DecodeGreedy(const float* scores, int steps, int classes,
                         const std::vector<std::string>& char_list) {
  std::string text;
  int last = 0;
  for (int t = 0; t < steps; ++t) {
    // Widened before multiplying, so a large step offset does not overflow int.
    const float* step = scores + static_cast<size_t>(t) * classes;
    int best = 0;
    for (int k = 1; k < classes; ++k) {
      if (step[k] > step[best]) best = k;
    }
    // Repeats are merged unless class 0 lies between them: best classes 1 1 0 1 2 with entries a
    // and b give "aab". A class beyond the list adds nothing.
    if (best > 0 && (t == 0 || best != last) && static_cast<size_t>(best) < char_list.size()) {
      text += char_list[static_cast<size_t>(best)];
    }
    // Updated even when nothing was added, which is how class 0 separates two equal characters.
    last = best;
  }
  return text;
}

void CRNNRecognizer::Recognize(const cv::Mat& image, std::vector<std::string>& texts) {
  const cv::Mat line = image.clone();
  const float ratio = static_cast<float>(line.cols) / static_cast<float>(line.rows);
  // An empty line, or one too narrow to keep a column at 32 rows, has no text.
  if (line.empty() || static_cast<int>(32.0f * ratio) < 1) {
    // Each path that returns adds exactly one text, so an unreadable line still takes its place in
    // the list.
    texts.emplace_back();
    return;
  }

  cv::Mat resized;
  resizer.Apply(line, resized, ratio, {3, 32, 320});
  std::vector<float> output;
  std::vector<int> shape;
  RunModel(*predictor, resized, normalizer, permuter, norm_mean, norm_scale, scale_to_unit, output,
           shape);

  // batch x T x M: only the first batch item is read.
  if (shape.size() < 3 || shape[1] <= 0 || shape[2] <= 0 ||
      output.size() < static_cast<size_t>(shape[1]) * shape[2]) {
    texts.emplace_back();
    return;
  }
  texts.push_back(DecodeGreedy(output.data(), shape[1], shape[2], char_list));
}

}  // namespace Ketrun
