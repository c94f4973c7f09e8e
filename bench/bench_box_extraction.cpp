// Box extraction and mapping on a full-size detector map holding about 200
// text lines, at one thread.
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "postprocess/text_box_extractor.h"

namespace {

// 20 rows of 10 give the 200 lines. The rows exceed the image's 1080 because 1088 is the next
// multiple of 32.
constexpr int kMapRows = 1088;
constexpr int kMapCols = 1920;
constexpr int kLineRows = 20;
constexpr int kLinesPerRow = 10;

// Rows of line-shaped regions of probability about 0.8 over a background of
// weak noise, with softened edges. Deterministic.
cv::Mat MakeProbabilityMap() {
  cv::RNG rng(20240611);
  cv::Mat map(kMapRows, kMapCols, CV_32FC1);
  rng.fill(map, cv::RNG::UNIFORM, 0.0, 0.2);

  // Each line gets a cell of 54.4 rows by 192 columns. Lengths stay below 168 and heights below
  // 26, so even at 4 degrees of tilt neighbours do not touch and remain separate regions.
  const float row_pitch = static_cast<float>(kMapRows) / kLineRows;
  const float col_pitch = static_cast<float>(kMapCols) / kLinesPerRow;
  for (int row = 0; row < kLineRows; ++row) {
    for (int col = 0; col < kLinesPerRow; ++col) {
      const float length = rng.uniform(100.0f, col_pitch - 24.0f);
      const float height = rng.uniform(14.0f, 26.0f);
      // Only tilted lines, a quarter of them, draw an angle, so changing this condition shifts
      // every later random value and thus the map.
      const float angle = (row + col) % 4 == 0 ? rng.uniform(-4.0f, 4.0f) : 0.0f;
      const cv::RotatedRect line({(col + 0.5f) * col_pitch, (row + 0.5f) * row_pitch},
                                 {length, height}, angle);
      cv::Point2f vertices[4];
      line.points(vertices);
      std::vector<cv::Point> polygon;
      for (const cv::Point2f& v : vertices) polygon.emplace_back(cvRound(v.x), cvRound(v.y));
      cv::Mat region = cv::Mat::zeros(map.size(), CV_8UC1);
      cv::fillConvexPoly(region, polygon, cv::Scalar(255));
      cv::Mat noise(map.size(), CV_32FC1);
      // Noise fills a whole map per line, but only pixels inside the polygon are copied.
      rng.fill(noise, cv::RNG::UNIFORM, 0.7, 0.9);
      noise.copyTo(map, region);
    }
  }
  cv::GaussianBlur(map, map, cv::Size(3, 3), 0);
  return map;
}

// As the detector builds it: probability above 0.3, then a 2 x 2 dilation.
cv::Mat MakeDilatedMask(const cv::Mat& map) {
  cv::Mat binary;
  // Background noise stays below 0.2 even after blurring, so only lines pass. The result is still
  // float, 0 or 255, hence the conversion to bytes.
  cv::threshold(map, binary, 0.3, 255.0, cv::THRESH_BINARY);
  cv::Mat mask;
  binary.convertTo(mask, CV_8UC1);
  cv::Mat dilated;
  cv::dilate(mask, dilated, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2, 2)));
  return dilated;
}

void BM_ExtractAndMapBoxes(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat map = MakeProbabilityMap();
  const cv::Mat mask = MakeDilatedMask(map);
  const cv::Mat image(1080, 1920, CV_8UC3, cv::Scalar::all(0));
  // Map size over image size: 1088 / 1080, about 1.007, for rows and exactly 1 for columns.
  const float ratio_h = static_cast<float>(kMapRows) / image.rows;
  const float ratio_w = static_cast<float>(kMapCols) / image.cols;
  const Ketrun::TextBoxExtractor extractor;

  // Inputs never change between iterations, so the last count is reported, outside the timed loop.
  std::size_t boxes = 0;
  for (auto _ : state) {
    std::vector<Ketrun::TextBox> result = extractor.MapBoxesToImage(
        extractor.ExtractBoxes(map, mask, 0.5f, 1.6f, false), ratio_h, ratio_w, image);
    boxes = result.size();
    benchmark::DoNotOptimize(result.data());
  }
  state.counters["boxes"] = static_cast<double>(boxes);
}
BENCHMARK(BM_ExtractAndMapBoxes)->Unit(benchmark::kMillisecond);

}  // namespace
