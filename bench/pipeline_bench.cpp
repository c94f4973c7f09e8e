// ketrun-bench: end-to-end speed of the OCR over a folder of images.
//
//   ketrun-bench --images=DIR [--repeat=N] [--json=FILE] [--compare_worker=PATH [--rounds=N]]
//                [worker flags]
//
// Part 1 runs the real worker through the host protocol (ketrun-worker next
// to this program) and reports the first request (model loading included),
// what it cost beyond the same image's next request, the median wall time per
// image and the worker's peak memory. With --compare_worker (the worker of
// another build, e.g. build-opencv/bin/ketrun-worker for the other inference
// backend) both workers serve the same passes side by side: --rounds times
// each, one after the other, the order swapped every round, one worker alive
// at a time. Part 2 runs this build's models in this process as the engine
// does and splits each image's time into detection and reading the lines
// (crops, classifier, recogniser, on the engine's lanes); it also records each
// request's model input sizes, from which bench/speed_floor.py counts the
// arithmetic of a request. Worker flags (model directories, --cpu_threads,
// --use_angle_cls, ...) apply to both parts and both workers.

#include <gflags/gflags.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "client/worker_client.h"
#include "inference/inference_api.h"
#include "main/settings_from_flags.h"
#include "ocr/classifier.h"
#include "ocr/crnn_recognizer.h"
#include "ocr/db_detector.h"
#include "ocr/line_reader.h"
#include "ocr/text_box_sort.h"
#include "utility/rotated_crop.h"

DEFINE_string(images, "", "Folder of images to run over");
DEFINE_int32(repeat, 1, "Passes over the folder");
DEFINE_string(json, "", "Also write the figures to this JSON file");
DEFINE_string(compare_worker, "", "Another build's ketrun-worker to run side by side");
DEFINE_int32(rounds, 1, "Runs of each worker, alternating, with --compare_worker");

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::vector<unsigned char> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The worker flags given on this command line, to pass on to the worker.
std::vector<std::string> WorkerFlags() {
  std::vector<gflags::CommandLineFlagInfo> flags;
  gflags::GetAllFlags(&flags);
  std::vector<std::string> out;
  for (const auto& flag : flags) {
    if (flag.is_default || flag.filename.find("main/flags.cpp") == std::string::npos) continue;
    out.push_back("--" + flag.name + "=" + flag.current_value);
  }
  return out;
}

long PeakRssKb(int32_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// What one worker did over the images: each run starts it, sends the first
// image (models load), then --repeat passes over all images.
struct WorkerFigures {
  std::vector<double> first_ms, first_extra_ms, wall_ms;
  long peak_rss_kb = 0;
};

bool RunWorker(const std::string& path, const std::vector<std::vector<unsigned char>>& images,
               uint32_t buffer_size, WorkerFigures& figures) {
  Ketrun::WorkerOptions options;
  options.worker_path = path;
  options.worker_flags = WorkerFlags();
  options.buffer_size = buffer_size;
  Ketrun::WorkerClient worker(options);
  std::string document;
  if (!worker.Start()) {
    std::cerr << "ketrun-bench: " << worker.error() << "\n";
    return false;
  }
  auto start = Clock::now();
  if (!worker.Recognize(images[0], document)) {
    std::cerr << "ketrun-bench: " << worker.error() << "\n";
    return false;
  }
  const double first_ms = Ms(Clock::now() - start);
  for (int pass = 0; pass < FLAGS_repeat; ++pass) {
    for (size_t i = 0; i < images.size(); ++i) {
      start = Clock::now();
      if (!worker.Recognize(images[i], document)) {
        std::cerr << "ketrun-bench: " << worker.error() << "\n";
        return false;
      }
      figures.wall_ms.push_back(Ms(Clock::now() - start));
      if (pass == 0 && i == 0) {
        figures.first_ms.push_back(first_ms);
        figures.first_extra_ms.push_back(first_ms - figures.wall_ms.back());
      }
    }
  }
  figures.peak_rss_kb = std::max(figures.peak_rss_kb, PeakRssKb(worker.worker_pid()));
  return true;
}

std::string WorkerJson(const WorkerFigures& f, const std::string& indent) {
  std::ostringstream out;
  out << indent << "\"first_request_ms\": " << Median(f.first_ms) << ",\n"
      << indent << "\"first_request_extra_ms\": " << Median(f.first_extra_ms) << ",\n"
      << indent << "\"median_request_ms\": " << Median(f.wall_ms) << ",\n"
      << indent << "\"worker_peak_rss_mb\": " << f.peak_rss_kb / 1024.0;
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  gflags::SetUsageMessage("ketrun-bench --images=DIR [--repeat=N] [--json=FILE] [worker flags]");
  gflags::ParseCommandLineFlags(&argc, &argv, true);
  std::vector<fs::path> paths;
  std::error_code error;
  for (fs::directory_iterator it(FLAGS_images, error), end; !error && it != end; it.increment(error)) {
    const std::string ext = it->path().extension().string();
    if (ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp") paths.push_back(it->path());
  }
  if (error) {
    std::cerr << "ketrun-bench: cannot list the folder " << FLAGS_images << ": " << error.message() << "\n";
    return 1;
  }
  std::sort(paths.begin(), paths.end());
  if (paths.empty()) {
    std::cerr << "ketrun-bench: no images in " << FLAGS_images << "\n";
    return 1;
  }
  std::uintmax_t largest = 0;
  for (const auto& p : paths) largest = std::max(largest, fs::file_size(p));

  // Part 1: the real worker, and the other build's beside it.
  std::vector<std::vector<unsigned char>> images;
  for (const auto& p : paths) images.push_back(ReadBytes(p));
  const auto buffer_size = static_cast<uint32_t>(std::max<std::uintmax_t>(largest, 16u << 20));
  WorkerFigures own, other;
  const bool compare = !FLAGS_compare_worker.empty();
  for (int round = 0; round < (compare ? std::max(1, FLAGS_rounds) : 1); ++round) {
    if (compare && round % 2 == 1 && !RunWorker(FLAGS_compare_worker, images, buffer_size, other)) {
      return 1;
    }
    if (!RunWorker("", images, buffer_size, own)) return 1;
    if (compare && round % 2 == 0 && !RunWorker(FLAGS_compare_worker, images, buffer_size, other)) {
      return 1;
    }
  }

  // Part 2: the stages, in this process, made from the worker flags as the
  // worker makes its engine (the drawing of the detections left out).
  Ketrun::OcrSettings settings = Ketrun::OcrSettingsFromFlags();
  settings.visualize = false;
  const std::shared_ptr<Ketrun::DBDetector> detector = Ketrun::DBDetector::FromSettings(settings);
  std::shared_ptr<Ketrun::Classifier> classifier;
  if (settings.use_angle_cls) classifier = Ketrun::Classifier::FromSettings(settings);
  const auto recognizer = Ketrun::CRNNRecognizer::FromSettings(settings);
  Ketrun::LineReader reader(classifier, recognizer,
                            Ketrun::SplitLineThreads(settings.cpu_threads).lanes);
  std::vector<double> det_ms, read_ms, lines;
  std::ostringstream inputs;  // per image: detector rows, columns; recogniser widths
  for (int pass = 0; pass < FLAGS_repeat; ++pass) {
    for (const auto& bytes : images) {
      const cv::Mat image = cv::imdecode(bytes, cv::IMREAD_COLOR);
      if (image.empty()) continue;
      std::vector<Ketrun::TextBox> boxes;
      std::vector<std::string> texts;
      auto t = Clock::now();
      detector->Detect(image, boxes);
      Ketrun::SortTextBoxes(boxes);
      det_ms.push_back(Ms(Clock::now() - t));
      t = Clock::now();
      reader.Read(image, boxes, texts);
      read_ms.push_back(Ms(Clock::now() - t));
      lines.push_back(static_cast<double>(boxes.size()));
      if (pass > 0) continue;
      // The model input sizes, found the way the wrappers find them.
      cv::Mat resized;
      float ratio_h = 0.0f, ratio_w = 0.0f;
      detector->resizer.Apply(image, resized, settings.max_side_len, ratio_h, ratio_w);
      inputs << (inputs.tellp() > 0 ? ",\n    " : "    ") << "{\"det\": [" << resized.rows << ", "
             << resized.cols << "], \"rec_widths\": [";
      for (size_t i = 0; i < boxes.size(); ++i) {
        const cv::Mat crop = Ketrun::CropTextRegion(image, boxes[i]);
        const int width = crop.rows > 0 ? static_cast<int>(32.0f * static_cast<float>(crop.cols) /
                                                           static_cast<float>(crop.rows))
                                        : 0;
        inputs << (i ? ", " : "") << width;
      }
      inputs << "]}";
    }
  }

  std::ostringstream report;
  report << "{\n  \"images\": " << images.size() << ",\n  \"cpu_threads\": " << settings.cpu_threads
         << ",\n  \"runtime\": \"" << paddle_infer::RuntimeName() << "\",\n"
         << WorkerJson(own, "  ") << ",\n  \"median_detect_ms\": " << Median(det_ms)
         << ",\n  \"median_read_lines_ms\": " << Median(read_ms)
         << ",\n  \"median_lines\": " << Median(lines);
  if (compare) {
    report << ",\n  \"compare\": {\n    \"worker\": \"" << FLAGS_compare_worker << "\",\n"
           << WorkerJson(other, "    ") << "\n  }";
  }
  report << ",\n  \"inputs\": [\n" << inputs.str() << "\n  ]\n}\n";
  std::cout << report.str();
  if (!FLAGS_json.empty()) std::ofstream(FLAGS_json) << report.str();
  return 0;
}
