/*
 * Checks the decision to turn a text line by 180 degrees, first on bare score lists and then
 * through a Classifier that runs a small test model. The decision takes the index of the highest
 * score and asks for an odd index with a score strictly above the threshold. A last test compares
 * the members of a classifier built from settings with those settings.
 */
#include <gtest/gtest.h>

#include "ocr/classifier.h"
#include "test_models.h"

namespace Ketrun {
namespace {

TEST(IsTurned, OddLabelAboveTheThreshold) {
  struct Case {
    std::vector<float> scores;
    double thresh;
    bool turned;
  };
  const Case cases[] = {
      {{0.3f, 0.7f}, 0.5, true},
      {{0.3f, 0.7f}, 0.9, false},
      {{0.5f, 0.5f}, 0.1, false},              // a tie keeps label 0
      {{0.25f, 0.75f}, 0.75, false},           // equal to the threshold: not turned
      {{-0.5f, -0.1f}, -1.0, false},           // nothing above 0: label 0
      {{0.1f, 0.2f, 0.1f, 0.6f}, 0.5, true},   // one flat list: index 3 is odd
      {{0.1f, 0.2f, 0.6f, 0.1f}, 0.5, false},  // index 2 is even
      {{}, 0.0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsTurned(c.scores, c.thresh), c.turned)
        << "scores[0]=" << (c.scores.empty() ? 0 : c.scores[0]) << " thresh " << c.thresh;
  }
}

TEST(Classifier, TurnsWhenTheModelIsSureEnough) {
  cv::Mat line(20, 60, CV_8UC3, cv::Scalar(255, 255, 255));
  // Without the mark a white line would equal its own half-turn, and both outcomes would pass.
  line(cv::Rect(0, 0, 10, 10)).setTo(Testing::kRed);  // marks the top-left corner
  cv::Mat turned_expected;
  cv::rotate(line, turned_expected, cv::ROTATE_180);
  // The test model answers (0.05, 0.95) for every line.
  for (auto [thresh, turned] : {std::pair{0.9, true}, {0.99, false}}) {
    // The score 0.95 lies between the two thresholds, so only thresh decides whether the line
    // turns.
    Classifier classifier(Testing::ModelDir("cls"), false, 0, 4000, 1, false, thresh, false,
                          "fp32");
    // A deep copy is needed: a plain cv::Mat copy shares its pixels and would change together with
    // line.
    const cv::Mat before = line.clone();
    const cv::Mat result = classifier.Classify(line);
    EXPECT_EQ(cv::norm(line, before, cv::NORM_INF), 0) << "input unchanged";
    ASSERT_EQ(result.size(), line.size());
    EXPECT_EQ(cv::norm(result, turned ? turned_expected : line, cv::NORM_INF), 0) << thresh;
    EXPECT_TRUE(classifier.Classify(cv::Mat()).empty());
  }
}

TEST(Classifier, FromSettingsHandsEverySettingToItsMember) {
  // Two settings handed to each other's members show up here only where their values in s differ.
  const OcrSettings s = Testing::DistinctSettings();
  const std::shared_ptr<Classifier> classifier = Classifier::FromSettings(s);
  ASSERT_NE(classifier->predictor, nullptr);
  EXPECT_EQ(classifier->use_gpu, s.use_gpu);
  EXPECT_EQ(classifier->gpu_id, s.gpu_id);
  EXPECT_EQ(classifier->gpu_mem, s.gpu_mem);
  EXPECT_EQ(classifier->cpu_threads, s.cpu_threads);
  EXPECT_EQ(classifier->enable_mkldnn, s.enable_mkldnn);
  EXPECT_EQ(classifier->cls_thresh, s.cls_thresh);
  EXPECT_EQ(classifier->use_tensorrt, s.use_tensorrt);
  EXPECT_EQ(classifier->precision, s.precision);
}

}  // namespace
}  // namespace Ketrun
