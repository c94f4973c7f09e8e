/*
 * Checks the progress text against rates and remaining times worked out by hand.
 */
#include "cli/progress.h"

#include <gtest/gtest.h>

namespace Ketrun::Cli {
namespace {

TEST(ProgressTest, Describe) {
  EXPECT_EQ(Progress::Describe(0, 60, 0.0), "0/60 images");
  EXPECT_EQ(Progress::Describe(10, 60, 4.0), "10/60 images, 2.50 images/s, 0:20 left");
  // 199 images left at 0.50 a second take 398 seconds, which is 6:38.
  EXPECT_EQ(Progress::Describe(1, 200, 2.0), "1/200 images, 0.50 images/s, 6:38 left");
  EXPECT_EQ(Progress::Describe(60, 60, 30.0), "60/60 images, 2.00 images/s, 0:00 left");
}

}  // namespace
}  // namespace Ketrun::Cli
