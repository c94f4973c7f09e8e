// ketrun-bench: end-to-end speed of the OCR over a folder of images.
//
//   ketrun-bench --images=DIR [--repeat=N] [--json=FILE] [worker flags]
//
// Part 1 runs the real worker through the host protocol (ketrun-worker next
// to this program) and reports the first request (model loading included),
// what it cost beyond the same image's next request, and the median wall time
// per image. Part 2 runs the same models in this process
// and splits each image's time into detection, classification and
// recognition. Worker flags (model directories, --cpu_threads, --use_angle_cls,
// ...) apply to both.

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
#include "main/flags.h"
#include "ocr/classifier.h"
#include "ocr/crnn_recognizer.h"
#include "ocr/db_detector.h"
#include "ocr/text_box_sort.h"
#include "utility/rotated_crop.h"

DEFINE_string(images, "", "Folder of images to run over");
DEFINE_int32(repeat, 1, "Passes over the folder");
DEFINE_string(json, "", "Also write the figures to this JSON file");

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

}  // namespace

int main(int argc, char** argv) {
  gflags::SetUsageMessage("ketrun-bench --images=DIR [--repeat=N] [--json=FILE] [worker flags]");
  gflags::ParseCommandLineFlags(&argc, &argv, true);
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(FLAGS_images)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp") paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  if (paths.empty()) {
    std::cerr << "ketrun-bench: no images in " << FLAGS_images << "\n";
    return 1;
  }
  std::uintmax_t largest = 0;
  for (const auto& p : paths) largest = std::max(largest, fs::file_size(p));

  // Part 1: the real worker.
  Ketrun::WorkerOptions options;
  options.worker_flags = WorkerFlags();
  options.buffer_size = static_cast<uint32_t>(std::max<std::uintmax_t>(largest, 16u << 20));
  Ketrun::WorkerClient worker(options);
  if (!worker.Start()) {
    std::cerr << "ketrun-bench: " << worker.error() << "\n";
    return 1;
  }
  std::vector<std::vector<unsigned char>> images;
  for (const auto& p : paths) images.push_back(ReadBytes(p));
  std::string document;
  auto start = Clock::now();
  if (!worker.Recognize(images[0], document)) {
    std::cerr << "ketrun-bench: " << worker.error() << "\n";
    return 1;
  }
  const double first_ms = Ms(Clock::now() - start);
  std::vector<double> wall;
  double first_image_again_ms = 0.0;
  for (int pass = 0; pass < FLAGS_repeat; ++pass) {
    for (size_t i = 0; i < images.size(); ++i) {
      start = Clock::now();
      if (!worker.Recognize(images[i], document)) {
        std::cerr << "ketrun-bench: " << worker.error() << "\n";
        return 1;
      }
      wall.push_back(Ms(Clock::now() - start));
      if (pass == 0 && i == 0) first_image_again_ms = wall.back();
    }
  }
  const long rss_kb = PeakRssKb(worker.worker_pid());

  // Part 2: the stages, in this process.
  Ketrun::DBDetector detector(FLAGS_det_model_dir, FLAGS_use_gpu, FLAGS_gpu_id, FLAGS_gpu_mem,
                              FLAGS_cpu_threads, FLAGS_enable_mkldnn, FLAGS_max_side_len,
                              FLAGS_det_db_thresh, FLAGS_det_db_box_thresh,
                              FLAGS_det_db_unclip_ratio, FLAGS_use_polygon_score, false,
                              FLAGS_use_tensorrt, FLAGS_precision);
  std::unique_ptr<Ketrun::Classifier> classifier;
  if (FLAGS_use_angle_cls) {
    classifier = std::make_unique<Ketrun::Classifier>(
        FLAGS_cls_model_dir, FLAGS_use_gpu, FLAGS_gpu_id, FLAGS_gpu_mem, FLAGS_cpu_threads,
        FLAGS_enable_mkldnn, FLAGS_cls_thresh, FLAGS_use_tensorrt, FLAGS_precision);
  }
  Ketrun::CRNNRecognizer recognizer(FLAGS_rec_model_dir, FLAGS_use_gpu, FLAGS_gpu_id, FLAGS_gpu_mem,
                                    FLAGS_cpu_threads, FLAGS_enable_mkldnn, FLAGS_char_list_file,
                                    FLAGS_use_tensorrt, FLAGS_precision);
  std::vector<double> det_ms, cls_ms, rec_ms, lines;
  for (int pass = 0; pass < FLAGS_repeat; ++pass) {
    for (const auto& bytes : images) {
      const cv::Mat image = cv::imdecode(bytes, cv::IMREAD_COLOR);
      if (image.empty()) continue;
      std::vector<Ketrun::TextBox> boxes;
      std::vector<std::string> texts;
      auto t = Clock::now();
      detector.Detect(image, boxes);
      Ketrun::SortTextBoxes(boxes);
      det_ms.push_back(Ms(Clock::now() - t));
      Clock::duration cls{}, rec{};
      for (const auto& box : boxes) {
        cv::Mat crop = Ketrun::CropTextRegion(image, box);
        t = Clock::now();
        if (classifier) crop = classifier->Classify(crop);
        cls += Clock::now() - t;
        t = Clock::now();
        recognizer.Recognize(crop, texts);
        rec += Clock::now() - t;
      }
      cls_ms.push_back(Ms(cls));
      rec_ms.push_back(Ms(rec));
      lines.push_back(static_cast<double>(boxes.size()));
    }
  }

  std::ostringstream report;
  report << "{\n  \"images\": " << images.size() << ",\n  \"cpu_threads\": " << FLAGS_cpu_threads
         << ",\n  \"first_request_ms\": " << first_ms
         << ",\n  \"first_request_extra_ms\": " << first_ms - first_image_again_ms
         << ",\n  \"median_request_ms\": " << Median(wall)
         << ",\n  \"median_detect_ms\": " << Median(det_ms)
         << ",\n  \"median_classify_ms\": " << Median(cls_ms)
         << ",\n  \"median_recognize_ms\": " << Median(rec_ms)
         << ",\n  \"median_lines\": " << Median(lines)
         << ",\n  \"worker_peak_rss_mb\": " << rss_kb / 1024.0 << "\n}\n";
  std::cout << report.str();
  if (!FLAGS_json.empty()) std::ofstream(FLAGS_json) << report.str();
  return 0;
}
