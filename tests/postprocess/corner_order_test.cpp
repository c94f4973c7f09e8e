#include <vector>

#include <gtest/gtest.h>

#include "postprocess/text_box_extractor.h"

namespace Ketrun {
namespace {

struct RectCase {
  const char* name;
  cv::RotatedRect rect;
  CornerList expected;
  float longer_side;
};

TEST(RectCorners, OrdersCornersClockwiseFromTopLeft) {
  const float d = 2.828427f;  // half diagonal of a 4 x 4 square
  const std::vector<RectCase> cases = {
      {"axis-aligned wide",
       {{50, 10}, {100, 20}, 0},
       {{{0, 0}, {100, 0}, {100, 20}, {0, 20}}},
       100},
      {"axis-aligned tall",
       {{10, 50}, {20, 100}, 0},
       {{{0, 0}, {20, 0}, {20, 100}, {0, 100}}},
       100},
      {"thin but long",
       {{10, 30}, {2.9f, 40}, 0},
       {{{8.55f, 10}, {11.45f, 10}, {11.45f, 50}, {8.55f, 50}}},
       40},
      // The top and bottom vertices share x; they keep their vertex order in
      // the sort, which puts the top vertex into the left pair.
      {"diamond",
       {{10, 10}, {4, 4}, 45},
       {{{10, 10 - d}, {10 + d, 10}, {10, 10 + d}, {10 - d, 10}}},
       4},
  };
  const TextBoxExtractor extractor;
  for (const RectCase& c : cases) {
    SCOPED_TRACE(c.name);
    float longer_side = 0;
    const CornerList corners = extractor.RectCorners(c.rect, longer_side);
    EXPECT_FLOAT_EQ(longer_side, c.longer_side);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(corners[i].x, c.expected[i].x, 1e-4) << "corner " << i;
      EXPECT_NEAR(corners[i].y, c.expected[i].y, 1e-4) << "corner " << i;
    }
  }
}

struct OrderCase {
  const char* name;
  TextBox box;
  TextBox expected;
};

TEST(OrderCorners, OrdersPointsClockwiseFromTopLeft) {
  const std::vector<OrderCase> cases = {
      {"shared x", {{10, 5}, {2, 5}, {2, 9}, {10, 9}}, {{2, 5}, {10, 5}, {10, 9}, {2, 9}}},
      {"shared x, lower point first",
       {{2, 9}, {2, 5}, {10, 9}, {10, 5}},
       {{2, 5}, {10, 5}, {10, 9}, {2, 9}}},
      // On equal y the earlier point of a pair stays first.
      {"shared y", {{1, 0}, {0, 0}, {6, 3}, {5, 3}}, {{0, 0}, {5, 3}, {6, 3}, {1, 0}}},
      {"rotated, already ordered",
       {{3, 0}, {10, 4}, {7, 9}, {0, 5}},
       {{3, 0}, {10, 4}, {7, 9}, {0, 5}}},
      {"rotated, scrambled", {{7, 9}, {0, 5}, {10, 4}, {3, 0}}, {{3, 0}, {10, 4}, {7, 9}, {0, 5}}},
  };
  const TextBoxExtractor extractor;
  for (const OrderCase& c : cases) {
    EXPECT_EQ(extractor.OrderCorners(c.box), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace Ketrun
