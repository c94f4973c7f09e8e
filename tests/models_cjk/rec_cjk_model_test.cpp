// Checks the shipped CJK recogniser (models/rec_cjk) in OpenCV DNN against reference outputs
// saved from the training framework (training/rec_cjk/export.py --fixtures). One loaded net
// runs several input widths in order, since OpenCV re-allocates the network on every new size
// and a wrongly folded layer shows only from the second size on.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kModels = std::string(KETRUN_SOURCE_DIR) + "/models";
const std::string kData = std::string(KETRUN_SOURCE_DIR) + "/tests/models_cjk/data";
// Scores of the 8860-way softmax after the LSTM differ between PyTorch and OpenCV by up to
// 1.3e-4 in float32 (the Latin models' 1e-4 is too tight here); a wrongly run layer is off
// by far more.
constexpr float kTol = 3e-4f;
// The text drawn in data/line_cjk.png (training/rec_cjk/export.py LINE_TEXT).
constexpr const char* kLineText = "设置：已保存 3 个文件 (OK)";

// The fixed input pattern that the export scripts use as well.
cv::Mat Pattern(int h, int w) {
  const int sizes[] = {1, 3, h, w};
  cv::Mat m(4, sizes, CV_32F);
  float* p = m.ptr<float>();
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        *p++ = static_cast<float>(std::sin(0.0731 * x * (c + 1) + 0.377 * y) *
                                  std::cos(0.0113 * x - 0.5 * c));
  return m;
}

// A line crop as the engine prepares it: 32 rows, trunc(32 W/H) columns, 2v/255 - 1, planar.
cv::Mat RecInput(const cv::Mat& crop) {
  const float ratio = static_cast<float>(crop.cols) / static_cast<float>(crop.rows);
  cv::Mat r, f;
  cv::resize(crop, r, cv::Size(static_cast<int>(32.0f * ratio), 32), 0, 0, cv::INTER_LINEAR);
  r.convertTo(f, CV_32FC3, 1.0 / 255.0);
  f = (f - cv::Scalar(0.5, 0.5, 0.5)) * 2.0;
  const int sizes[] = {1, 3, f.rows, f.cols};
  cv::Mat blob(4, sizes, CV_32F);
  for (int c = 0; c < 3; ++c) {
    cv::Mat plane(f.rows, f.cols, CV_32F, blob.ptr<float>(0, c));
    cv::extractChannel(f, plane, c);
  }
  return blob;
}

std::vector<std::string> ReadKeys() {
  std::ifstream f(kModels + "/rec_cjk/ketrun_keys_cjk_v1.txt", std::ios::binary);
  EXPECT_TRUE(f.good());
  std::vector<std::string> keys;
  std::string line;
  while (std::getline(f, line)) keys.push_back(line);
  return keys;
}

// Greedy CTC decode of a [1,T,C] output with class 0 blank, 1..N keys, N+1 space.
std::string Decode(const cv::Mat& out, const std::vector<std::string>& keys) {
  const int steps = out.size[1], classes = out.size[2];
  std::string s;
  int last = 0;
  for (int t = 0; t < steps; ++t) {
    const float* row = out.ptr<float>(0, t);
    const int best = static_cast<int>(std::max_element(row, row + classes) - row);
    if (best > 0 && best != last)
      s += best == classes - 1 ? std::string(" ") : keys.at(static_cast<size_t>(best - 1));
    last = best;
  }
  return s;
}

struct WidthRef {
  int width = 0, steps = 0, classes = 0;
  std::vector<int> best;
  std::vector<float> score, blank;
};

std::vector<WidthRef> ReadReference() {
  std::ifstream f(kData + "/rec_cjk_reference.txt");
  EXPECT_TRUE(f.good());
  std::vector<WidthRef> refs;
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    if (line.rfind("width", 0) == 0) {
      WidthRef r;
      std::string w1, w2, w3;
      in >> w1 >> r.width >> w2 >> r.steps >> w3 >> r.classes;
      refs.push_back(r);
    } else if (!refs.empty()) {
      int k = 0;
      float score = 0, blank = 0;
      in >> k >> score >> blank;
      refs.back().best.push_back(k);
      refs.back().score.push_back(score);
      refs.back().blank.push_back(blank);
    }
  }
  return refs;
}

TEST(ShippedCjkRecogniser, MatchesReferenceAtSeveralWidthsRunInOrder) {
  const auto refs = ReadReference();
  ASSERT_GE(refs.size(), 3u);
  const size_t dict = ReadKeys().size();
  cv::dnn::Net net = cv::dnn::readNetFromONNX(kModels + "/rec_cjk/inference.pdmodel");
  ASSERT_FALSE(net.empty());
  for (const WidthRef& ref : refs) {
    SCOPED_TRACE("width " + std::to_string(ref.width));
    net.setInput(Pattern(32, ref.width));
    const cv::Mat out = net.forward();
    ASSERT_EQ(out.dims, 3);
    ASSERT_EQ(out.size[1], ref.steps);
    ASSERT_EQ(out.size[1], (ref.width + 3) / 4) << "one time step per 4 columns";
    ASSERT_EQ(static_cast<size_t>(out.size[2]), dict + 2) << "classes = dictionary + blank + space";
    ASSERT_EQ(ref.best.size(), static_cast<size_t>(ref.steps));
    float worst = 0.0f;
    int worst_step = -1;
    for (int t = 0; t < ref.steps; ++t) {
      const float* row = out.ptr<float>(0, t);
      double sum = 0.0;  // in double: 8860 float additions alone drift by 1e-4
      for (int k = 0; k < out.size[2]; ++k) sum += row[k];
      const float top = *std::max_element(row, row + out.size[2]);
      const float d =
          std::max({std::fabs(row[ref.best[t]] - ref.score[t]), std::fabs(top - ref.score[t]),
                    std::fabs(row[0] - ref.blank[t]), static_cast<float>(std::fabs(sum - 1.0))});
      if (d > worst) worst = d, worst_step = t;
    }
    EXPECT_LE(worst, kTol) << "at time step " << worst_step;
  }
}

TEST(ShippedCjkRecogniser, ReadsASyntheticMixedLine) {
  const cv::Mat line = cv::imread(kData + "/line_cjk.png", cv::IMREAD_COLOR);
  ASSERT_FALSE(line.empty());
  cv::dnn::Net net = cv::dnn::readNetFromONNX(kModels + "/rec_cjk/inference.pdmodel");
  net.setInput(RecInput(line));
  EXPECT_EQ(Decode(net.forward(), ReadKeys()), kLineText);
}

}  // namespace
