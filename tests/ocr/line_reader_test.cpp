/*
 * Checks that the texts read from a page do not depend on the number of lanes reading it. A drawn
 * page with known texts passes through the detector, the box sort and then LineReader, and the
 * texts are compared box by box. Sorting has to come before reading, because the expected texts
 * are listed in reading order. How a thread setting is divided into lanes is tested separately.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "inference/inference_api.h"
#include "ocr/db_detector.h"
#include "ocr/line_reader.h"
#include "ocr/text_box_sort.h"
#include "test_models.h"

namespace Ketrun {
namespace {

using Testing::kBlack;
using Testing::kBlue;
using Testing::kGreen;
using Testing::kRed;

// Fourteen lines of different texts and lengths, the last two side by side.
cv::Mat ManyLines(std::vector<std::string>& expected) {
  const std::vector<cv::Scalar> palette = {kRed, kGreen, kBlue, kBlack};
  const char* names[] = {"R", "G", "B", " "};
  std::vector<Testing::Block> lines;
  for (int i = 0; i < 14; ++i) {
    // Lines lie 40 pixels apart. The last one takes the row of the line before it, y = 20 + 40 *
    // 12 = 500, but starts at x = 420.
    Testing::Block line{i == 13 ? 420 : 40, 20 + 40 * (i == 13 ? 12 : i), {}};
    std::string text;
    // Gives lengths 1, 6, 2, 7, 3, 8 and so on up to 9, so short and long lines alternate and
    // lanes get unequal work.
    const int length = 1 + (i * 5) % 9;
    for (int k = 0; k < length; ++k) {
      // For i = 1 the six colours read "GBRGBR".
      const int c = (i + k) % 3;  // neighbours differ (repeats would collapse), no space
      line.colours.push_back(palette[c]);
      text += names[c];
    }
    lines.push_back(line);
    expected.push_back(text);
  }
  return Testing::Page(720, 600, lines);
}

std::shared_ptr<CRNNRecognizer> Recognizer(int cpu_threads) {
  return std::make_shared<CRNNRecognizer>(Testing::ModelDir("rec"), false, 0, 4000, cpu_threads,
                                          false, Testing::KeysFile(), false, "fp32");
}
std::shared_ptr<Classifier> TurningClassifier(int cpu_threads) {
  return std::make_shared<Classifier>(Testing::ModelDir("cls"), false, 0, 4000, cpu_threads, false,
                                      0.9, false, "fp32");
}

TEST(SplitLineThreads, EveryThreadReadsALineOfItsOwn) {
  EXPECT_EQ(SplitLineThreads(1).lanes, 1);
  EXPECT_EQ(SplitLineThreads(1).threads_per_lane, 1);
  EXPECT_EQ(SplitLineThreads(0).lanes, 1);  // the runtime's default inside one lane
  EXPECT_EQ(SplitLineThreads(0).threads_per_lane, 0);
  // Capped by the machine: with 4 hardware threads a setting of 6 gives 4 lanes.
  EXPECT_EQ(SplitLineThreads(6).lanes, std::min(6, paddle_infer::HardwareThreads()));
  EXPECT_EQ(SplitLineThreads(6).threads_per_lane, 1);
  // No more lanes than the machine runs threads at once, whatever is asked.
  EXPECT_EQ(SplitLineThreads(1 << 30).lanes, paddle_infer::HardwareThreads());
}

TEST(LineReader, AnyNumberOfLanesGivesTheTextsOfOneInBoxOrder) {
  std::vector<std::string> expected;
  const cv::Mat page = ManyLines(expected);
  DBDetector detector(Testing::ModelDir("det"), false, 0, 4000, 1, false, 960, 0.3, 0.5, 1.6, false,
                      false, false, "fp32");
  std::vector<TextBox> boxes;
  detector.Detect(page, boxes);
  SortTextBoxes(boxes);
  // Has to stop the test on a mismatch, since the loops below index expected by box number.
  ASSERT_EQ(boxes.size(), expected.size());

  struct Case {
    int lanes;
    bool turn;
  };
  // Twenty lanes exceed the fourteen lines, so some lanes find nothing to read. The reader takes
  // the lane count as given, without the cap of SplitLineThreads.
  for (const Case c : {Case{1, false}, Case{4, false}, Case{20, false}, Case{3, true}}) {
    SCOPED_TRACE(c.lanes);
    LineReader reader(c.turn ? TurningClassifier(c.lanes) : nullptr, Recognizer(c.lanes), c.lanes);
    EXPECT_EQ(reader.lanes(), c.lanes);
    for (int round = 0; round < 3; ++round) {  // the lanes are reused request after request
      // Read appends, so the earlier text stays in front and box i has its text at i + 1.
      std::vector<std::string> texts = {"earlier"};
      reader.Read(page, boxes, texts);
      ASSERT_EQ(texts.size(), boxes.size() + 1);
      EXPECT_EQ(texts[0], "earlier");
      for (size_t i = 0; i < boxes.size(); ++i) {
        std::string want = expected[i];
        // A line turned by 180 degrees reads backwards: "GBRGBR" becomes "RBGRBG". Reversing bytes
        // works because each name is one ASCII character.
        if (c.turn) want.assign(want.rbegin(), want.rend());  // every line turned
        EXPECT_EQ(texts[i + 1], want) << "box " << i;
      }
    }
  }
}

TEST(LineReader, NoBoxesNoTexts) {
  LineReader reader(nullptr, Recognizer(3), 3);
  std::vector<std::string> texts;
  reader.Read(cv::Mat(10, 10, CV_8UC3, cv::Scalar::all(255)), {}, texts);
  EXPECT_TRUE(texts.empty());
}

}  // namespace
}  // namespace Ketrun
