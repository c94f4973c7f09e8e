#include <gtest/gtest.h>

#include "main/flags.h"
#include "ocr/ocr_pipeline.h"
#include "ocr/text_box_sort.h"
#include "test_models.h"

namespace Ketrun {
namespace {

TextBox At(int x, int y) { return {{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}}; }

TEST(SortTextBoxes, SortThenOnePass) {
  struct Case {
    std::vector<std::pair<int, int>> in, out;
  };
  const Case cases[] = {
      {{{100, 50}, {20, 59}}, {{20, 59}, {100, 50}}},                       // same line
      {{{100, 50}, {20, 60}}, {{100, 50}, {20, 60}}},                       // 10 apart: not
      {{{300, 50}, {200, 52}, {100, 54}}, {{200, 52}, {100, 54}, {300, 50}}},  // one pass only
      {{{30, 7}, {10, 7}, {20, 7}}, {{10, 7}, {20, 7}, {30, 7}}},           // equal y: by x
      {{{5, 90}, {5, 10}}, {{5, 10}, {5, 90}}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    std::vector<TextBox> boxes;
    for (auto [x, y] : c.in) boxes.push_back(At(x, y));
    SortTextBoxes(boxes);
    std::vector<std::pair<int, int>> firsts;
    for (const auto& box : boxes) firsts.emplace_back(box[0][0], box[0][1]);
    EXPECT_EQ(firsts, c.out);
  }
}

class PipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FLAGS_det_model_dir = Testing::ModelDir("det");
    FLAGS_rec_model_dir = Testing::ModelDir("rec");
    FLAGS_cls_model_dir = Testing::ModelDir("cls");
    FLAGS_char_list_file = Testing::KeysFile();
    FLAGS_cpu_threads = 1;
  }
  void TearDown() override { FLAGS_use_angle_cls = false; }

  // Two lines: "R GB" above, "B" below and to the left.
  const cv::Mat page_ = Testing::Page(320, 160, {{150, 90, {Testing::kBlue}},
                                                 {40, 20, {Testing::kRed, Testing::kBlack,
                                                           Testing::kGreen, Testing::kBlue}}});
};

TEST_F(PipelineTest, LinesInReadingOrderWithTheirTexts) {
  std::vector<TextBox> boxes;
  std::vector<std::string> texts;
  ASSERT_TRUE(RunOcr(page_, boxes, texts));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(texts, (std::vector<std::string>{"R GB", "B"}));
  EXPECT_LT(boxes[0][0][1], boxes[1][0][1]);
}

TEST_F(PipelineTest, ClassifierTurnsLinesWhenEnabled) {
  FLAGS_use_angle_cls = true;  // the test classifier turns every line
  std::vector<TextBox> boxes;
  std::vector<std::string> texts;
  ASSERT_TRUE(RunOcr(page_, boxes, texts));
  EXPECT_EQ(texts, (std::vector<std::string>{"BG R", "B"}));
}

TEST_F(PipelineTest, ImageWithoutTextLeavesBothListsEmpty) {
  std::vector<TextBox> boxes;
  std::vector<std::string> texts;
  ASSERT_TRUE(RunOcr(cv::Mat(64, 64, CV_8UC3, cv::Scalar(255, 255, 255)), boxes, texts));
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(texts.empty());
}

}  // namespace
}  // namespace Ketrun
