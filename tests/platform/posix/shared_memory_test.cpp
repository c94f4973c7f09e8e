// What only the Linux backend of platform/shared_memory.h does: a buffer is a
// file under /dev/shm, so its name is one file name, its mode is the user's
// alone, its name can go while it is open, and the host can shrink it.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/process.h"
#include "platform/shared_memory.h"

namespace Ketrun::Platform {
namespace {

class PosixSharedMemory : public ::testing::Test {
 protected:
  void TearDown() override { RemoveSharedMappingName(name_); }
  const std::string name_ = "ketrun-shm-posix-test-" + std::to_string(CurrentProcessId());
};

TEST(PosixSharedBufferName, OnlyOnePlainComponentIsValid) {
  const std::pair<std::string, bool> cases[] = {
      {"/ketrun-buffer", true}, {"/", false},   {".", false},   {"..", false},
      {"/..", false},           {"a/b", false}, {"//a", false}, {"../etc", false},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(IsValidSharedBufferName(name), valid) << name;
}

TEST_F(PosixSharedMemory, TheBufferIsTheUsersAloneAndOpensWithALeadingSlash) {
  const SharedMapping host = CreateSharedMapping(name_, 100);
  ASSERT_TRUE(host);
  struct stat info {};
  ASSERT_EQ(stat(("/dev/shm/" + name_).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(OpenSharedMapping("/" + name_));
  EXPECT_FALSE(OpenSharedMapping("../" + name_));
}

TEST_F(PosixSharedMemory, AViewOneBytePastTheBufferIsRefused) {
  const SharedMapping host = CreateSharedMapping(name_, 100);
  ASSERT_TRUE(host);
  EXPECT_FALSE(MapSharedView(host, 101));
  EXPECT_TRUE(MapSharedView(host, 100));
}

TEST_F(PosixSharedMemory, TheNameGoesAtOnceAndOpenBuffersStay) {
  const SharedMapping host = CreateSharedMapping(name_, 100);
  ASSERT_TRUE(host);
  RemoveSharedMappingName(name_);
  EXPECT_FALSE(OpenSharedMapping(name_));
  const SharedView view = MapSharedView(host, 100);
  ASSERT_TRUE(view);
  view.data()[99] = 1;
}

TEST_F(PosixSharedMemory, AShrunkBufferNoLongerHoldsWhatItDid) {
  const SharedMapping host = CreateSharedMapping(name_, 8192);
  ASSERT_TRUE(host);
  const SharedMapping worker = OpenSharedMapping(name_);
  EXPECT_TRUE(SharedMappingHolds(worker, 8192));
  ASSERT_EQ(ftruncate(static_cast<int>(host.native()), 4096), 0);
  EXPECT_FALSE(SharedMappingHolds(worker, 8192));
  EXPECT_TRUE(SharedMappingHolds(worker, 4096));
}

}  // namespace
}  // namespace Ketrun::Platform
