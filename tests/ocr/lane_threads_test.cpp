#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "ocr/lane_threads.h"

namespace Ketrun {
namespace {

// Every call runs each lane asked for exactly once (lanes beyond the threads
// are not run: the job shares its work out itself), lane 0 on the caller, and
// the same threads serve call after call.
TEST(LaneThreads, EachLaneOncePerCallOnThreadsThatStay) {
  LaneThreads threads(3);
  ASSERT_EQ(threads.size(), 3u);
  std::set<std::thread::id> seen;
  std::mutex lock;
  for (int round = 0; round < 50; ++round) {
    for (size_t lanes : {size_t{0}, size_t{1}, size_t{2}, size_t{4}, size_t{9}}) {
      std::vector<std::atomic<int>> runs(lanes);
      std::thread::id lane0;
      threads.Run(lanes, [&](size_t lane) {
        ++runs[lane];
        std::lock_guard<std::mutex> guard(lock);
        if (lane == 0) {
          lane0 = std::this_thread::get_id();
        } else {
          seen.insert(std::this_thread::get_id());
        }
      });
      for (size_t lane = 0; lane < lanes; ++lane) {
        EXPECT_EQ(runs[lane], lane <= threads.size() ? 1 : 0) << lanes << " lanes, lane " << lane;
      }
      if (lanes > 0) {
        EXPECT_EQ(lane0, std::this_thread::get_id());
      }
    }
  }
  EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
}  // namespace Ketrun
