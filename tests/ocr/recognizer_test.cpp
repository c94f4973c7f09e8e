#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ocr/crnn_recognizer.h"
#include "test_models.h"

namespace Ketrun {
namespace {

// Scores with one-hot steps for the given classes, over M classes.
std::vector<float> Steps(const std::vector<int>& classes, int m) {
  std::vector<float> scores(classes.size() * m, 0.0f);
  for (size_t t = 0; t < classes.size(); ++t) scores[t * m + classes[t]] = 1.0f;
  return scores;
}

TEST(DecodeGreedy, CollapsesRepeatsAndDropsBlanks) {
  // "#", eight entries, " ": nine entries and the space make M = 10.
  const std::vector<std::string> chars = {"#", "a", "b", "c", "d", "e", "", "g", "h", " "};
  struct Case {
    std::vector<int> classes;
    std::string text;
  };
  const Case cases[] = {
      {{5, 5, 0, 5, 7, 7}, "eeg"},  // a blank between equal classes keeps both
      {{0, 0, 0}, ""},
      {{1, 9, 2}, "a b"},  // the last class is the space
      {{3, 0, 0}, "c"},    // a first non-blank step is emitted
      {{6, 1}, "a"},       // an empty dictionary entry adds nothing
      {{}, ""},
  };
  for (const auto& c : cases) {
    const auto scores = Steps(c.classes, 10);
    EXPECT_EQ(DecodeGreedy(scores.data(), static_cast<int>(c.classes.size()), 10, chars), c.text);
  }
}

TEST(DecodeGreedy, TiesPickTheLowestClassAndUnknownClassesGiveNothing) {
  const std::vector<std::string> chars = {"#", "a", "b", " "};
  const std::vector<float> tie = {0.1f, 0.4f, 0.4f, 0.1f};
  EXPECT_EQ(DecodeGreedy(tie.data(), 1, 4, chars), "a");
  // A model with more classes than the dictionary: class 5 says nothing but
  // still separates the two 1s.
  const auto scores = Steps({1, 5, 1, 5, 5}, 6);
  EXPECT_EQ(DecodeGreedy(scores.data(), 5, 6, chars), "aa");
}

class RecognizerTest : public ::testing::Test {
 protected:
  CRNNRecognizer recognizer{Testing::ModelDir("rec"), false, 0,     4000, 1, false,
                            Testing::KeysFile(),      false, "fp32"};
};

TEST_F(RecognizerTest, CharacterListFramesTheDictionary) {
  EXPECT_EQ(recognizer.char_list, (std::vector<std::string>{"#", "R", "G", "B", " "}));
}

TEST_F(RecognizerTest, ReadsTheLineAndAppendsExactlyOneText) {
  // A 20-row line of blocks with a white margin, as a crop looks.
  const cv::Mat page = Testing::Page(
      200, 40,
      {{10, 10, {Testing::kRed, Testing::kRed, Testing::kBlack, Testing::kGreen, Testing::kBlue}}});
  std::vector<std::string> texts = {"earlier"};
  recognizer.Recognize(page, texts);
  recognizer.Recognize(cv::Mat(40, 200, CV_8UC3, cv::Scalar(255, 255, 255)), texts);
  recognizer.Recognize(cv::Mat(), texts);
  recognizer.Recognize(cv::Mat(100, 1, CV_8UC3, cv::Scalar(0, 0, 255)),
                       texts);  // no column at 32 rows
  EXPECT_EQ(texts, (std::vector<std::string>{"earlier", "R GB", "", "", ""}));
}

TEST(Recognizer, FromSettingsHandsEverySettingToItsMember) {
  const OcrSettings s = Testing::DistinctSettings();
  const std::shared_ptr<CRNNRecognizer> recognizer = CRNNRecognizer::FromSettings(s);
  ASSERT_NE(recognizer->predictor, nullptr);
  EXPECT_EQ(recognizer->use_gpu, s.use_gpu);
  EXPECT_EQ(recognizer->gpu_id, s.gpu_id);
  EXPECT_EQ(recognizer->gpu_mem, s.gpu_mem);
  EXPECT_EQ(recognizer->cpu_threads, s.cpu_threads);
  EXPECT_EQ(recognizer->enable_mkldnn, s.enable_mkldnn);
  EXPECT_EQ(recognizer->char_list, (std::vector<std::string>{"#", "R", "G", "B", " "}));
  EXPECT_EQ(recognizer->use_tensorrt, s.use_tensorrt);
  EXPECT_EQ(recognizer->precision, s.precision);
}

TEST(Recognizer, MissingDictionaryEndsTheProcess) {
  // The runtime keeps threads of its own: a forked child that only exits
  // could wait on them for ever, so the child starts afresh.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CRNNRecognizer(Testing::ModelDir("rec"), false, 0, 4000, 1, false,
                             "/nonexistent/keys.txt", false, "fp32"),
              ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace Ketrun
