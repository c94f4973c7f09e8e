/*
 * Checks the step that turns map boxes into image boxes. Corners are put in order, divided by the
 * resize ratios, truncated and clamped to the image, and a box whose width or height is then 4 or
 * less is dropped. A table tries one box at a time; a second test passes several together to check
 * their order.
 */
#include <vector>

#include <gtest/gtest.h>

#include "postprocess/text_box_extractor.h"

namespace Ketrun {
namespace {

struct MappingCase {
  const char* name;
  TextBox box;  // map coordinates
  // Map size over image size, so coordinates are divided by it: at 0.5, x = 101 becomes 202.
  float ratio_h;
  float ratio_w;
  std::vector<TextBox> expected;  // empty when the box is dropped
};

TEST(MapBoxesToImage, ScalesClampsAndFiltersBoxes) {
  const std::vector<MappingCase> cases = {
      {"ratio 0.5",
       {{101, 10}, {151, 10}, {151, 40}, {101, 40}},
       0.5f,
       0.5f,
       {{{202, 20}, {302, 20}, {302, 80}, {202, 80}}}},
      {"ratio 0.3 truncates",
       {{10, 10}, {40, 10}, {40, 40}, {10, 40}},
       0.3f,
       0.3f,
       {{{33, 33}, {133, 33}, {133, 133}, {33, 133}}}},
      {"clamped to the last pixel",
       {{400, 10}, {1000, 10}, {1000, 50}, {400, 50}},
       0.5f,
       0.5f,
       {{{800, 20}, {999, 20}, {999, 100}, {800, 100}}}},
      {"negative clamped to 0",
       {{-10, -4}, {50, -4}, {50, 30}, {-10, 30}},
       1.0f,
       1.0f,
       {{{0, 0}, {50, 0}, {50, 30}, {0, 30}}}},
      {"corners put in order",
       {{50, 30}, {0, 0}, {50, 0}, {0, 30}},
       1.0f,
       1.0f,
       {{{0, 0}, {50, 0}, {50, 30}, {0, 30}}}},
      {"width 4.47 truncates to 4", {{0, 0}, {4, 2}, {4, 22}, {0, 20}}, 1.0f, 1.0f, {}},
      {"width 5 kept",
       {{0, 0}, {5, 0}, {5, 20}, {0, 20}},
       1.0f,
       1.0f,
       {{{0, 0}, {5, 0}, {5, 20}, {0, 20}}}},
      {"height 4 dropped", {{0, 0}, {20, 0}, {20, 4}, {0, 4}}, 1.0f, 1.0f, {}},
      {"measured after scaling",
       {{0, 0}, {3, 0}, {3, 10}, {0, 10}},
       0.5f,
       0.5f,
       {{{0, 0}, {6, 0}, {6, 20}, {0, 20}}}},
      {"measured after clamping", {{996, 0}, {1020, 0}, {1020, 20}, {996, 20}}, 1.0f, 1.0f, {}},
  };
  // 500 rows by 1000 columns, so x stops at 999 and y at 499. The pixels are never set;
  // expectations rest on the size alone.
  const cv::Mat image(500, 1000, CV_8UC3);
  const TextBoxExtractor extractor;
  for (const MappingCase& c : cases) {
    EXPECT_EQ(extractor.MapBoxesToImage({c.box}, c.ratio_h, c.ratio_w, image), c.expected)
        << c.name;
  }
}

TEST(MapBoxesToImage, KeepsTheOrderOfTheSurvivingBoxes) {
  // The lower box comes first, so sorting from top to bottom would fail the test.
  const std::vector<TextBox> boxes = {
      {{0, 100}, {50, 100}, {50, 130}, {0, 130}},
      {{0, 0}, {3, 0}, {3, 30}, {0, 30}},  // too narrow
      {{0, 0}, {50, 0}, {50, 30}, {0, 30}},
  };
  const std::vector<TextBox> mapped =
      TextBoxExtractor().MapBoxesToImage(boxes, 1.0f, 1.0f, cv::Mat(200, 200, CV_8UC3));
  // With ratio 1, ordered corners and no clamping, survivors must come back unchanged.
  EXPECT_EQ(mapped, (std::vector<TextBox>{boxes[0], boxes[2]}));
}

}  // namespace
}  // namespace Ketrun
