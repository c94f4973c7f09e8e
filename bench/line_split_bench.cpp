// ketrun-line-split: how best to spend N threads on the lines of an image.
//
//   ketrun-line-split --images=DIR [--limit=20] [--splits=1x1,1x4,4x1,2x2] [--rounds=3]
//                     [worker flags]
//
// Detects the lines of the images once, then reads them (crop and recognise,
// as the engine does), in alternating rounds, with every split LANESxTHREADS:
// LANES lines read at the same time, each by a predictor computing on THREADS
// threads ("1x4": one line at a time on 4 threads inside the run; "4x1": four
// lines at once on one thread each; on ONNX Runtime the lanes share one
// session). The first split is the reference. Prints the median over rounds
// of the time per image (sum over the images / images) and the ratio to the
// reference, and checks that every split reads the reference's texts. Model
// flags (--rec_model_dir, ...) as for the worker.

#include <gflags/gflags.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <sstream>

#include <opencv2/imgcodecs.hpp>

#include "main/settings_from_flags.h"
#include "ocr/db_detector.h"
#include "ocr/line_reader.h"
#include "ocr/predictor_config.h"
#include "ocr/text_box_sort.h"

DEFINE_string(images, "", "Folder of images");
DEFINE_int32(limit, 20, "Use at most this many images (sorted by name)");
DEFINE_string(splits, "1x1,1x2,2x1,1x4,4x1,2x2", "Comma-separated LANESxTHREADS");
DEFINE_int32(rounds, 3, "Alternating rounds");

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Page {
  cv::Mat image;
  std::vector<Ketrun::TextBox> boxes;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// The model directories and the detection settings of the worker flags, on
// the CPU without MKL-DNN.
Ketrun::OcrSettings CpuSettings() {
  Ketrun::OcrSettings settings = Ketrun::OcrSettingsFromFlags();
  settings.use_gpu = false;
  settings.enable_mkldnn = false;
  settings.use_tensorrt = false;
  settings.precision = "fp32";
  settings.visualize = false;
  return settings;
}

// A recogniser whose predictor computes on `threads` threads.
std::shared_ptr<Ketrun::CRNNRecognizer> Recognizer(const Ketrun::OcrSettings& settings,
                                                   int threads) {
  Ketrun::OcrSettings one = settings;
  one.cpu_threads = 1;
  auto recognizer = Ketrun::CRNNRecognizer::FromSettings(one);
  const Ketrun::PredictorSettings device{one.use_gpu,       one.gpu_id,       one.gpu_mem,  threads,
                                         one.enable_mkldnn, one.use_tensorrt, one.precision};
  recognizer->predictor =
      Ketrun::CreateModelPredictor(Ketrun::ModelKind::kRecognizer, one.rec_model_dir, device);
  return recognizer;
}

// Milliseconds per image for reading every page with `reader`.
double TimePages(Ketrun::LineReader& reader, const std::vector<Page>& pages,
                 std::vector<std::string>& texts) {
  texts.clear();
  const auto start = Clock::now();
  for (const auto& page : pages) reader.Read(page.image, page.boxes, texts);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() /
         static_cast<double>(pages.size());
}

}  // namespace

int main(int argc, char** argv) {
  gflags::ParseCommandLineFlags(&argc, &argv, true);
  const Ketrun::OcrSettings settings = CpuSettings();
  std::vector<fs::path> paths;
  std::error_code error;
  for (fs::directory_iterator it(FLAGS_images, error), end; !error && it != end; it.increment(error))
    paths.push_back(it->path());
  if (error) {
    std::cerr << "ketrun-line-split: cannot list the folder " << FLAGS_images << ": " << error.message()
              << "\n";
    return 1;
  }
  std::sort(paths.begin(), paths.end());
  if (static_cast<int>(paths.size()) > FLAGS_limit) paths.resize(FLAGS_limit);

  Ketrun::OcrSettings detection = settings;
  detection.cpu_threads = 4;
  const std::shared_ptr<Ketrun::DBDetector> detector = Ketrun::DBDetector::FromSettings(detection);
  std::vector<Page> pages;
  size_t lines = 0;
  for (const auto& p : paths) {
    Page page{cv::imread(p.string(), cv::IMREAD_COLOR), {}};
    if (page.image.empty()) continue;
    detector->Detect(page.image, page.boxes);
    Ketrun::SortTextBoxes(page.boxes);
    lines += page.boxes.size();
    pages.push_back(std::move(page));
  }
  std::cout << paths.size() << " images, " << lines << " lines, runtime "
            << paddle_infer::RuntimeName() << ", model " << settings.rec_model_dir << "\n";

  // The readers, one per split.
  struct Split {
    std::string name;
    std::shared_ptr<Ketrun::LineReader> reader;
    std::vector<double> ms;
  };
  std::vector<Split> splits;
  std::stringstream list(FLAGS_splits);
  for (std::string item; std::getline(list, item, ',');) {
    int lanes = 0, threads = 0;
    char x = 0;
    std::stringstream one(item);
    if (!(one >> lanes >> x >> threads) || x != 'x' || lanes < 1 || threads < 1) {
      std::cerr << "ketrun-line-split: bad split '" << item << "' (LANESxTHREADS)\n";
      return 2;
    }
    splits.push_back(
        {item,
         std::make_shared<Ketrun::LineReader>(nullptr, Recognizer(settings, threads), lanes),
         {}});
  }
  if (splits.empty()) return 2;

  std::vector<std::string> reference, texts;
  TimePages(*splits[0].reader, pages, reference);             // warm-up, and the texts to match
  for (auto& s : splits) TimePages(*s.reader, pages, texts);  // every reader warmed up
  for (int r = 0; r < FLAGS_rounds; ++r) {
    // Rotated order: a shared machine's speed drifts within a round.
    for (size_t k = 0; k < splits.size(); ++k) {
      auto& s = splits[(k + static_cast<size_t>(r)) % splits.size()];
      s.ms.push_back(TimePages(*s.reader, pages, texts));
      if (texts != reference)
        std::cout << s.name << ": texts differ from " << splits[0].name << "\n";
    }
  }
  const double base = Median(splits[0].ms);
  for (const auto& s : splits) {
    const double m = Median(s.ms);
    std::cout << s.name << ": " << m << " ms per image (" << base / m << "x " << splits[0].name
              << ")\n";
  }
  return 0;
}
