// Checks the shipped recogniser and direction classifier in OpenCV DNN against reference
// outputs saved from the training framework (training/rec/export.py, training/cls/export.py).
// One loaded recogniser runs several input widths in order, since OpenCV re-allocates the
// network on every new size and a wrongly folded layer shows only from the second size on.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kModels = std::string(KETRUN_SOURCE_DIR) + "/models";
const std::string kData = std::string(KETRUN_SOURCE_DIR) + "/tests/models/data";
// Absolute tolerance on single output values.
constexpr float kTol = 1e-4f;

// The fixed input pattern that the export scripts use as well.
cv::Mat Pattern(int h, int w) {
  const int sizes[] = {1, 3, h, w};
  cv::Mat m(4, sizes, CV_32F);
  float* p = m.ptr<float>();
  // Channel outermost and column innermost matches the memory order of a [1, 3, h, w] blob, so one
  // running pointer fills it. The frequency and phase depend on the channel, which makes a mix-up
  // of planes visible.
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        *p++ = static_cast<float>(std::sin(0.0731 * x * (c + 1) + 0.377 * y) *
                                  std::cos(0.0113 * x - 0.5 * c));
  return m;
}

// 8-bit BGR image -> [1,3,H,W] blob with v -> 2v/255 - 1, planes in the image's order.
cv::Mat ToBlob(const cv::Mat& img) {
  cv::Mat f;
  img.convertTo(f, CV_32FC3, 1.0 / 255.0);
  f = (f - cv::Scalar(0.5, 0.5, 0.5)) * 2.0;
  const int sizes[] = {1, 3, f.rows, f.cols};
  cv::Mat blob(4, sizes, CV_32F);
  for (int c = 0; c < 3; ++c) {
    // A header over the blob's own memory, not a copy. Size and type already match what
    // extractChannel produces, so it writes straight into the blob.
    cv::Mat plane(f.rows, f.cols, CV_32F, blob.ptr<float>(0, c));
    cv::extractChannel(f, plane, c);
  }
  return blob;
}

// Scales to a height of 32 and keeps the aspect ratio, cutting the width to a whole number: a 100
// x 30 crop has ratio 3.33 and becomes 106 wide.
cv::Mat RecInput(const cv::Mat& crop) {
  const float ratio = static_cast<float>(crop.cols) / static_cast<float>(crop.rows);
  cv::Mat r;
  cv::resize(crop, r, cv::Size(static_cast<int>(32.0f * ratio), 32), 0, 0, cv::INTER_LINEAR);
  return ToBlob(r);
}

// Scales to a height of 48, rounds the width up and limits it to 192. A 100 x 40 crop becomes 120
// wide and gets 72 black columns on the right; one ten times as wide as high would need 480 and is
// squeezed to 192. Padding comes before ToBlob, so the black turns into -1.
cv::Mat ClsInput(const cv::Mat& crop) {
  const float t = std::ceil(static_cast<float>(crop.cols) / static_cast<float>(crop.rows) * 48.0f);
  const int w = t > 192.0f ? 192 : static_cast<int>(t);
  cv::Mat r;
  cv::resize(crop, r, cv::Size(w, 48), 0, 0, cv::INTER_LINEAR);
  if (w < 192) cv::copyMakeBorder(r, r, 0, 0, 0, 192 - w, cv::BORDER_CONSTANT, cv::Scalar::all(0));
  return ToBlob(r);
}

// The position of a line is its class number less one, so empty lines are kept as entries;
// dropping one would shift all later classes. A newline at the very end adds no entry.
std::vector<std::string> ReadKeys() {
  std::ifstream f(kModels + "/ketrun_keys_v1.txt", std::ios::binary);
  EXPECT_TRUE(f.good());
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::string> keys;
  std::string::size_type start = 0;
  while (start < all.size()) {
    auto end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string e = all.substr(start, end - start);
    // The file is read as binary, so Windows line ends arrive intact and are trimmed here.
    if (!e.empty() && e.back() == '\r') e.pop_back();
    keys.push_back(e);
    start = end + 1;
  }
  return keys;
}

cv::dnn::Net Load(const std::string& dir) {
  cv::dnn::Net net = cv::dnn::readNetFromONNX(kModels + "/" + dir + "/inference.pdmodel");
  EXPECT_FALSE(net.empty());
  return net;
}

// Greedy CTC decode of a [1,T,C] output with class 0 blank, 1..N keys, N+1 space.
std::string Decode(const cv::Mat& out, const std::vector<std::string>& keys) {
  const int steps = out.size[1], classes = out.size[2];
  std::string s;
  // Starts as blank, so a character in the very first step is accepted.
  int last = 0;
  for (int t = 0; t < steps; ++t) {
    const float* row = out.ptr<float>(0, t);
    int best = 0;
    // A strict comparison, so equal scores go to the lower class.
    for (int k = 1; k < classes; ++k)
      if (row[k] > row[best]) best = k;
    // A class is written when it first appears, not while it lasts: the steps 5, 5, 0, 5 give the
    // fifth key twice. The last class is the space, which is not in the dictionary; at() throws if
    // the model has more classes than the keys allow.
    if (best > 0 && best != last)
      s += best == classes - 1 ? std::string(" ") : keys.at(static_cast<size_t>(best - 1));
    // Blanks are remembered too; without that, a doubled letter with a blank between would come
    // out single.
    last = best;
  }
  return s;
}

// The expected winner of one time step, its score, and the score of class 0.
struct StepRef {
  int best;
  float score, blank;
};

// One input width with the output shape it must give; rows should hold one entry per step, which
// the test verifies before indexing.
struct WidthRef {
  int width, steps, classes;
  std::vector<StepRef> rows;
};

// A line starting with "width" opens a block, and the number rows after it belong to that block,
// so the file must begin with such a header. Lines that are empty or start with # are skipped.
std::vector<WidthRef> ReadRecReference() {
  std::ifstream f(kData + "/rec_reference.txt");
  EXPECT_TRUE(f.good());
  std::vector<WidthRef> refs;
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "width") {
      WidthRef r{};
      std::string w2, w3;
      in >> r.width >> w2 >> r.steps >> w3 >> r.classes;
      refs.push_back(r);
    } else {
      StepRef s{};
      // The first number was already consumed as a word, so the row is parsed again from its
      // start.
      std::istringstream row(line);
      row >> s.best >> s.score >> s.blank;
      refs.back().rows.push_back(s);
    }
  }
  return refs;
}

TEST(ShippedRecogniser, MatchesReferenceAtSeveralWidthsRunInOrder) {
  const auto refs = ReadRecReference();
  ASSERT_GE(refs.size(), 3u);
  const size_t dict = ReadKeys().size();
  // Loaded once, outside the loop, so that the widths share one net.
  cv::dnn::Net net = Load("rec");
  for (const WidthRef& ref : refs) {
    SCOPED_TRACE("width " + std::to_string(ref.width));
    net.setInput(Pattern(32, ref.width));
    cv::Mat out = net.forward();
    ASSERT_EQ(out.dims, 3);
    ASSERT_EQ(out.size[0], 1);
    ASSERT_EQ(out.size[1], ref.steps);
    ASSERT_EQ(static_cast<size_t>(out.size[2]), dict + 2) << "classes = dictionary + blank + space";
    ASSERT_EQ(ref.rows.size(), static_cast<size_t>(ref.steps));
    int worst_step = -1;
    float worst = 0.0f;
    for (int t = 0; t < ref.steps; ++t) {
      const float* row = out.ptr<float>(0, t);
      const StepRef& r = ref.rows[static_cast<size_t>(t)];
      float top = row[0], sum = 0.0f;
      for (int k = 0; k < out.size[2]; ++k) {
        top = std::max(top, row[k]);
        sum += row[k];
      }
      // Four deviations in one: the score at the expected class, the highest score, the blank
      // score, and the sum, which must be 1 for probabilities. Comparing the highest score instead
      // of its index lets two nearly equal classes swap places.
      const float d = std::max({std::fabs(row[r.best] - r.score), std::fabs(top - r.score),
                                std::fabs(row[0] - r.blank), std::fabs(sum - 1.0f)});
      if (d > worst) worst = d, worst_step = t;
    }
    EXPECT_LE(worst, kTol) << "at time step " << worst_step;
  }
}

TEST(ShippedRecogniser, ReadsASyntheticLineWithTheShippedDictionary) {
  const cv::Mat line = cv::imread(kData + "/line.png", cv::IMREAD_COLOR);
  ASSERT_FALSE(line.empty());
  cv::dnn::Net net = Load("rec");
  net.setInput(RecInput(line));
  // Goes through the real resizing and decoding, so a dictionary out of step with the model's
  // classes shows as wrong text even if the numbers match.
  EXPECT_EQ(Decode(net.forward(), ReadKeys()), "Export: 42 files, 3.5 MB (done)");
}

TEST(ShippedClassifier, MatchesReferenceAndTellsTurnedLines) {
  std::ifstream f(kData + "/cls_reference.txt");
  ASSERT_TRUE(f.good());
  const cv::Mat line = cv::imread(kData + "/line.png", cv::IMREAD_COLOR);
  ASSERT_FALSE(line.empty());
  cv::Mat turned;
  cv::rotate(line, turned, cv::ROTATE_180);
  cv::dnn::Net net = Load("cls");
  std::string row;
  int checked = 0;
  while (std::getline(f, row)) {
    if (row.empty() || row[0] == '#') continue;
    std::istringstream in(row);
    std::string name;
    float p0 = 0, p1 = 0;
    in >> name >> p0 >> p1;
    SCOPED_TRACE(name);
    // The row's name chooses the input. An unknown name gives an empty matrix and stops the test,
    // so a new row in the file cannot pass unchecked.
    cv::Mat input = name == "pattern"       ? Pattern(48, 192)
                    : name == "line"        ? ClsInput(line)
                    : name == "line_turned" ? ClsInput(turned)
                                            : cv::Mat();
    ASSERT_FALSE(input.empty()) << "unknown reference row";
    net.setInput(input);
    cv::Mat out = net.forward();
    ASSERT_EQ(out.total(), 2u);
    EXPECT_NEAR(out.ptr<float>()[0], p0, kTol);
    EXPECT_NEAR(out.ptr<float>()[1], p1, kTol);
    if (name == "line") {
      // Output 0 stands for upright and 1 for turned. The upright line only has to favour the
      // first, while the turned one must exceed 0.9.
      EXPECT_GT(out.ptr<float>()[0], out.ptr<float>()[1]);
    }
    if (name == "line_turned") {
      EXPECT_GT(out.ptr<float>()[1], 0.9f) << "a turned line is turned back";
    }
    ++checked;
  }
  // Guards against a reference file with missing rows, which would otherwise pass with little or
  // nothing compared.
  EXPECT_EQ(checked, 3);
}

}  // namespace
