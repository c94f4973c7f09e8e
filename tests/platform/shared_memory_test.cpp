// The contract of platform/shared_memory.h.

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "platform/process.h"
#include "platform/shared_memory.h"

namespace Ketrun::Platform {
namespace {

class SharedMemoryTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT has ended the test early. The tests of this fixture share one name
  // and creating a taken name fails, so a name left behind would break the next test.
  void TearDown() override { RemoveSharedMappingName(name_); }
  // The process id keeps test runs going on at the same time from taking each other's buffer.
  const std::string name_ = "ketrun-shm-test-" + std::to_string(CurrentProcessId());
};

TEST(SharedBufferName, PlainNamesAreValidEmptyOnesAndNulsAreNot) {
  const std::pair<std::string, bool> cases[] = {
      {"ketrun-buffer", true},
      {"a.b", true},
      {"", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(IsValidSharedBufferName(name), valid) << name;
}

TEST_F(SharedMemoryTest, HostCreatesWorkerOpensAndBothSeeTheSameBytes) {
  const SharedMapping host = CreateSharedMapping(name_, 100);
  ASSERT_TRUE(host);
  // The name is taken while host is open; a second create must fail and not hand out the same
  // bytes.
  EXPECT_FALSE(CreateSharedMapping(name_, 100)) << "never reused";

  const SharedMapping worker = OpenSharedMapping(name_);
  ASSERT_TRUE(worker);
  const SharedView host_view = MapSharedView(host, 100);
  const SharedView worker_view = MapSharedView(worker, 100);
  ASSERT_TRUE(host_view);
  ASSERT_TRUE(worker_view);
  EXPECT_EQ(worker_view.size(), 100u);
  std::memcpy(host_view.data(), "request", 7);
  EXPECT_EQ(std::memcmp(worker_view.data(), "request", 7), 0);
  // Offset 99 is the last of the 100 bytes, and this time the worker writes and the host reads.
  std::memcpy(worker_view.data() + 99, "!", 1);
  EXPECT_EQ(host_view.data()[99], '!');
  EXPECT_TRUE(SharedMappingHolds(worker, 100));
}

TEST_F(SharedMemoryTest, ViewLargerThanTheBufferIsRefused) {
  // Far past the buffer: Windows rounds a mapping up to whole pages.
  constexpr std::size_t kSize = 64 * 1024;
  const SharedMapping host = CreateSharedMapping(name_, kSize);
  ASSERT_TRUE(host);
  const SharedMapping worker = OpenSharedMapping(name_);
  ASSERT_TRUE(worker);
  // 1 << 20 is 1048576 bytes, sixteen times the 65536 of the buffer, so rounding up to pages
  // cannot make it fit.
  EXPECT_FALSE(MapSharedView(worker, 1 << 20));
  EXPECT_FALSE(MapSharedView(worker, 0)) << "a view of no bytes";
  EXPECT_FALSE(MapSharedView(SharedMapping(), kSize)) << "a view of no mapping";
  const SharedView view = MapSharedView(worker, kSize);
  ASSERT_TRUE(view);
  EXPECT_EQ(view.size(), kSize);
}

TEST_F(SharedMemoryTest, OpeningNeverCreates) {
  EXPECT_FALSE(OpenSharedMapping(name_));
  EXPECT_FALSE(OpenSharedMapping(std::string("a\0b", 3)));
  // The mapping is a temporary, released at the end of this statement.
  EXPECT_TRUE(CreateSharedMapping(name_, 4096)) << "the failed open left the name free";
}

// Views and handles are released by their owners' end, whatever their order;
// a view outlives the mapping it came from.
TEST_F(SharedMemoryTest, ViewsOutliveTheirMappingAndTheNameGoesWithTheLast) {
  // Declared outside the block so that the views are still there when both mappings have been
  // destroyed at its end.
  SharedView host_view;
  SharedView worker_view;
  {
    SharedMapping host = CreateSharedMapping(name_, 4096);
    ASSERT_TRUE(host);
    SharedMapping worker = OpenSharedMapping(name_);
    ASSERT_TRUE(worker);
    host_view = MapSharedView(host, 4096);
    worker_view = MapSharedView(worker, 4096);
    RemoveSharedMappingName(name_);  // what the host does once the worker has it
  }
  ASSERT_TRUE(host_view);
  ASSERT_TRUE(worker_view);
  // Six bytes from offset 4000 end at 4005, inside the 4096 mapped.
  std::memcpy(worker_view.data() + 4000, "result", 6);
  EXPECT_EQ(std::memcmp(host_view.data() + 4000, "result", 6), 0);
  // The views are the last holds on the buffer; once both are released, opening by name must fail
  // on either system.
  host_view = SharedView();
  worker_view = SharedView();
  EXPECT_FALSE(OpenSharedMapping(name_)) << "the name is gone with the buffer";
}

TEST_F(SharedMemoryTest, MovingHandsTheBufferOverAndLeavesTheSourceEmpty) {
  SharedMapping first = CreateSharedMapping(name_, 4096);
  ASSERT_TRUE(first);
  SharedMapping second = std::move(first);
  EXPECT_FALSE(first);
  // An emptied mapping is refused like one that never had a buffer, and below it holds not even
  // one byte.
  EXPECT_FALSE(MapSharedView(first, 4096));
  EXPECT_FALSE(SharedMappingHolds(first, 1));
  ASSERT_TRUE(second);

  SharedView view = MapSharedView(second, 4096);
  // Kept from before the move, as view.data() is null afterwards. The move must hand over the same
  // address and not map the buffer again elsewhere.
  unsigned char* const bytes = view.data();
  SharedView moved = std::move(view);
  EXPECT_FALSE(view);
  EXPECT_EQ(view.data(), nullptr);
  EXPECT_EQ(view.size(), 0u);
  EXPECT_EQ(moved.data(), bytes);
  EXPECT_EQ(moved.size(), 4096u);
  // Writes the last byte of the view: had the move unmapped the memory, this would crash.
  moved.data()[4095] = 'x';  // still mapped
  EXPECT_TRUE(SharedMappingHolds(second, 4096));
}

}  // namespace
}  // namespace Ketrun::Platform
