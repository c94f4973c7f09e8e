#include <gtest/gtest.h>

#include "inference/inference_error.h"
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
      {{{100, 50}, {20, 59}}, {{20, 59}, {100, 50}}},                          // same line
      {{{100, 50}, {20, 60}}, {{100, 50}, {20, 60}}},                          // 10 apart: not
      {{{300, 50}, {200, 52}, {100, 54}}, {{200, 52}, {100, 54}, {300, 50}}},  // one pass only
      {{{30, 7}, {10, 7}, {20, 7}}, {{10, 7}, {20, 7}, {30, 7}}},              // equal y: by x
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

// The settings of an engine on the test models.
OcrSettings TestSettings() {
  OcrSettings settings;
  settings.det_model_dir = Testing::ModelDir("det");
  settings.rec_model_dir = Testing::ModelDir("rec");
  settings.cls_model_dir = Testing::ModelDir("cls");
  settings.char_list_file = Testing::KeysFile();
  settings.cpu_threads = 1;
  return settings;
}

OcrSettings Turning() {
  OcrSettings settings = TestSettings();
  settings.use_angle_cls = true;  // the test classifier turns every line
  return settings;
}

class PipelineTest : public ::testing::Test {
 protected:
  std::vector<std::string> Texts(OcrEngine& engine) {
    std::vector<TextBox> boxes;
    std::vector<std::string> texts;
    EXPECT_TRUE(engine.RunOcr(page_, boxes, texts));
    EXPECT_EQ(boxes.size(), texts.size());
    return texts;
  }

  // Two lines: "R GB" above, "B" below and to the left.
  const cv::Mat page_ =
      Testing::Page(320, 160,
                    {{150, 90, {Testing::kBlue}},
                     {40, 20, {Testing::kRed, Testing::kBlack, Testing::kGreen, Testing::kBlue}}});
};

TEST_F(PipelineTest, LinesInReadingOrderWithTheirTexts) {
  OcrEngine engine(TestSettings());
  std::vector<TextBox> boxes;
  std::vector<std::string> texts;
  ASSERT_TRUE(engine.RunOcr(page_, boxes, texts));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(texts, (std::vector<std::string>{"R GB", "B"}));
  EXPECT_LT(boxes[0][0][1], boxes[1][0][1]);
}

TEST_F(PipelineTest, ClassifierTurnsLinesWhenEnabled) {
  OcrEngine engine(Turning());
  EXPECT_EQ(Texts(engine), (std::vector<std::string>{"BG R", "B"}));
}

// Each engine keeps the settings it was made with, request after request,
// whatever another engine in the process was made with before or after it.
TEST_F(PipelineTest, EnginesKeepTheirOwnSettings) {
  OcrEngine plain(TestSettings());
  OcrEngine turning(Turning());
  OcrSettings few = TestSettings();
  few.det_db_thresh = 1.0;  // no 8-bit map value lies above 255: no lines at all
  OcrEngine none(few);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(Texts(turning), (std::vector<std::string>{"BG R", "B"}));
    EXPECT_EQ(Texts(plain), (std::vector<std::string>{"R GB", "B"}));
    EXPECT_TRUE(Texts(none).empty());
  }
}

// The worker reports itself ready before any model is loaded: an engine
// loads its models at its first request, and only those it uses.
TEST_F(PipelineTest, ModelsLoadAtTheFirstRequestAndOnlyThoseInUse) {
  OcrSettings missing = TestSettings();
  missing.det_model_dir = "/nonexistent/det";
  OcrEngine broken(missing);
  std::vector<TextBox> boxes;
  std::vector<std::string> texts;
  EXPECT_THROW(broken.RunOcr(page_, boxes, texts), paddle_infer::InferenceError);
  EXPECT_THROW(broken.RunOcr(page_, boxes, texts), paddle_infer::InferenceError);  // tried again

  OcrSettings no_classifier = TestSettings();
  no_classifier.cls_model_dir = "/nonexistent/cls";
  OcrEngine engine(no_classifier);
  EXPECT_EQ(Texts(engine), (std::vector<std::string>{"R GB", "B"}));
}

TEST_F(PipelineTest, ImageWithoutTextLeavesBothListsEmpty) {
  OcrEngine engine(TestSettings());
  std::vector<TextBox> boxes;
  std::vector<std::string> texts;
  ASSERT_TRUE(engine.RunOcr(cv::Mat(64, 64, CV_8UC3, cv::Scalar(255, 255, 255)), boxes, texts));
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(texts.empty());
}

}  // namespace
}  // namespace Ketrun
