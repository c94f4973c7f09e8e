// The shipped text detector (models/det) loaded in OpenCV DNN and run by one net at several input
// sizes in order, against reference outputs saved from PyTorch at export time
// (tests/models/data/det_reference.txt, written by training/det/export.py). Re-allocation at a new
// size is where OpenCV has gone wrong before (folded layers drifting from the second size on), so
// sizes run in sequence on the same net, ending on a small one again.
#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kSource = KETRUN_SOURCE_DIR;

struct Reference {
  int rows = 0;
  int cols = 0;
  double mean = 0;
  std::vector<std::vector<float>> samples;  // grid x grid
};

struct ReferenceFile {
  int grid = 0;
  std::vector<Reference> sizes;
};

ReferenceFile ReadReferences(const std::string& path) {
  ReferenceFile out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line) && !line.empty() && line[0] == '#') {
  }
  std::istringstream head(line);
  int n = 0;
  head >> n >> out.grid;
  for (int s = 0; s < n && in; ++s) {
    Reference r;
    in >> r.rows >> r.cols >> r.mean;
    r.samples.assign(out.grid, std::vector<float>(out.grid));
    for (auto& row : r.samples)
      for (auto& v : row) in >> v;
    out.sizes.push_back(r);
  }
  return out;
}

// The same deterministic BGR image as reference_image() in training/det/export.py: a light texture
// with dark, text-like bars.
cv::Mat ReferenceImage(int h, int w) {
  cv::Mat img(h, w, CV_8UC3);
  for (int y = 0; y < h; ++y) {
    auto* p = img.ptr<cv::Vec3b>(y);
    for (int x = 0; x < w; ++x) {
      const bool bar = (y / 6) % 3 == 1 && (x / 5) % 7 != 0 && (x / 3) % 2 == 0;
      for (int c = 0; c < 3; ++c) {
        const long long v = (static_cast<long long>(x) * 7 + y * 13 + c * 71 +
                             (static_cast<long long>(x) * y) % 23) %
                            256;
        p[x][c] = static_cast<uchar>(bar ? 30 + c * 10 : v / 4 + 160);
      }
    }
  }
  return img;
}

// Normalised planar input [1, 3, h, w], ((v / 255) - mean) * scale per B, G, R plane, as the engine
// feeds it.
cv::Mat InputBlob(const cv::Mat& img) {
  const float mean[3] = {0.485f, 0.456f, 0.406f};
  const float scale[3] = {1.0f / 0.229f, 1.0f / 0.224f, 1.0f / 0.225f};
  const int sz[4] = {1, 3, img.rows, img.cols};
  cv::Mat blob(4, sz, CV_32F);
  float* dst = blob.ptr<float>();
  const size_t plane = static_cast<size_t>(img.rows) * img.cols;
  for (int y = 0; y < img.rows; ++y) {
    const auto* p = img.ptr<cv::Vec3b>(y);
    for (int x = 0; x < img.cols; ++x)
      for (int c = 0; c < 3; ++c) {
        const float v = static_cast<float>(p[x][c]) * static_cast<float>(1.0 / 255.0);
        dst[c * plane + static_cast<size_t>(y) * img.cols + x] = (v - mean[c]) * scale[c];
      }
  }
  return blob;
}

TEST(DetectorModel, MatchesPyTorchAtEverySizeInSequence) {
  const ReferenceFile refs = ReadReferences(kSource + "/tests/models/data/det_reference.txt");
  ASSERT_GE(refs.sizes.size(), 3u) << "reference data missing or unreadable";
  ASSERT_GT(refs.grid, 0);

  cv::dnn::Net net = cv::dnn::readNetFromONNX(kSource + "/models/det/inference.pdmodel");
  ASSERT_FALSE(net.empty());
  net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
  net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);

  for (const Reference& r : refs.sizes) {
    SCOPED_TRACE(std::to_string(r.rows) + "x" + std::to_string(r.cols));
    net.setInput(InputBlob(ReferenceImage(r.rows, r.cols)));
    const cv::Mat out = net.forward();

    // [1, 1, H, W] probability at input resolution.
    ASSERT_EQ(out.dims, 4);
    ASSERT_EQ(out.size[0], 1);
    ASSERT_EQ(out.size[1], 1);
    ASSERT_EQ(out.size[2], r.rows);
    ASSERT_EQ(out.size[3], r.cols);
    const cv::Mat map(r.rows, r.cols, CV_32F, const_cast<float*>(out.ptr<float>()));
    double lo = 0, hi = 0;
    cv::minMaxLoc(map, &lo, &hi);
    EXPECT_GE(lo, 0.0);
    EXPECT_LE(hi, 1.0);
    EXPECT_TRUE(cv::checkRange(map));

    EXPECT_NEAR(cv::mean(map)[0], r.mean, 2e-4);
    for (int i = 0; i < refs.grid; ++i)
      for (int j = 0; j < refs.grid; ++j) {
        const int y = static_cast<int>((i + 0.5) * r.rows / refs.grid);
        const int x = static_cast<int>((j + 0.5) * r.cols / refs.grid);
        const float got = map.at<float>(y, x);
        if (std::fabs(got - r.samples[i][j]) > 2e-4f) {
          ADD_FAILURE() << "at (" << y << ", " << x << "): " << got << " vs " << r.samples[i][j];
        }
      }
  }
}

}  // namespace
