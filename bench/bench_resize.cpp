// Preprocessing cost per model input, at one OpenCV thread.
#include <benchmark/benchmark.h>

#include <vector>

#include <opencv2/core.hpp>

#include "preprocess/cls_resize_img.h"
#include "preprocess/crnn_resize_img.h"
#include "preprocess/model_input.h"
#include "preprocess/normalize.h"
#include "preprocess/permute.h"
#include "preprocess/resize_img_type0.h"

namespace {

const bool kSingleThread = [] {
  cv::setNumThreads(1);
  return true;
}();

cv::Mat NoiseImage(int cols, int rows) {
  cv::Mat image(rows, cols, CV_8UC3);
  cv::RNG rng(1);
  rng.fill(image, cv::RNG::UNIFORM, 0, 256);
  return image;
}

void BM_ResizeImgType0(benchmark::State& state) {
  const cv::Mat image = NoiseImage(1920, 1080);
  const int max_side_len = static_cast<int>(state.range(0));
  Ketrun::ResizeImgType0 resizer;
  cv::Mat resized;
  float ratio_h = 0.0f;
  float ratio_w = 0.0f;
  for (auto _ : state) {
    resizer.Apply(image, resized, max_side_len, ratio_h, ratio_w);
    benchmark::DoNotOptimize(resized.data);
  }
}
BENCHMARK(BM_ResizeImgType0)->Arg(960)->Arg(4096)->Unit(benchmark::kMillisecond);

// Range: columns, rows of the line image.
void BM_ClsResizeImg(benchmark::State& state) {
  const cv::Mat image =
      NoiseImage(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  Ketrun::ClsResizeImg resizer;
  const std::vector<int> shape = {3, 48, 192};
  cv::Mat resized;
  for (auto _ : state) {
    resizer.Apply(image, resized, shape);
    benchmark::DoNotOptimize(resized.data);
  }
}
BENCHMARK(BM_ClsResizeImg)->Args({400, 40})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// Range: columns, rows of the line image.
void BM_CrnnResizeImg(benchmark::State& state) {
  const cv::Mat image =
      NoiseImage(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const float wh_ratio = static_cast<float>(image.cols) / static_cast<float>(image.rows);
  Ketrun::CrnnResizeImg resizer;
  const std::vector<int> shape = {3, 32, 320};
  cv::Mat resized;
  for (auto _ : state) {
    resizer.Apply(image, resized, wh_ratio, shape);
    benchmark::DoNotOptimize(resized.data);
  }
}
BENCHMARK(BM_CrnnResizeImg)->Args({400, 40})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// The detector's normalisation (ImageNet's mean and standard deviation).
const std::vector<float> kDetectorMean = {0.485f, 0.456f, 0.406f};
const std::vector<float> kDetectorScale = {1.0f / 0.229f, 1.0f / 0.224f, 1.0f / 0.225f};

// The detector's input before normalisation: the 1920 x 1080 image resized for
// largest side max_side_len (960 gives 960 x 544, 4096 the default 1920 x 1088).
cv::Mat DetectorResized(int max_side_len) {
  cv::Mat resized;
  float ratio_h = 0.0f;
  float ratio_w = 0.0f;
  Ketrun::ResizeImgType0().Apply(NoiseImage(1920, 1080), resized, max_side_len, ratio_h, ratio_w);
  return resized;
}

std::vector<float> PlanarBuffer(const cv::Mat& image) {
  return std::vector<float>(3 * static_cast<size_t>(image.rows) * static_cast<size_t>(image.cols));
}

// Range: max_side_len. Normalised and laid out as planes: the whole image,
// then its planes.
void BM_NormalizePermuteDetector(benchmark::State& state) {
  const cv::Mat resized = DetectorResized(static_cast<int>(state.range(0)));
  Ketrun::Normalize normalizer;
  Ketrun::Permute permuter;
  std::vector<float> buffer = PlanarBuffer(resized);
  cv::Mat work;
  for (auto _ : state) {
    resized.copyTo(work);
    normalizer.Apply(work, kDetectorMean, kDetectorScale, true);
    permuter.Apply(work, buffer.data());
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_NormalizePermuteDetector)->Arg(960)->Arg(4096)->Unit(benchmark::kMillisecond);

// The same input as the models get it: one channel at a time.
void BM_WriteModelInputDetector(benchmark::State& state) {
  const cv::Mat resized = DetectorResized(static_cast<int>(state.range(0)));
  Ketrun::Normalize normalizer;
  Ketrun::Permute permuter;
  std::vector<float> buffer = PlanarBuffer(resized);
  for (auto _ : state) {
    Ketrun::WriteModelInput(resized, normalizer, permuter, kDetectorMean, kDetectorScale, true,
                            buffer.data());
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_WriteModelInputDetector)->Arg(960)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
