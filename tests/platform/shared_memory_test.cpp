#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "platform/process.h"
#include "platform/shared_memory.h"

namespace Ketrun::Platform {
namespace {

class SharedMemoryTest : public ::testing::Test {
 protected:
  void TearDown() override { RemoveSharedMappingName(name_); }
  const std::string name_ = "ketrun-shm-test-" + std::to_string(CurrentProcessId());
};

TEST_F(SharedMemoryTest, HostCreatesWorkerOpensAndBothSeeTheSameBytes) {
  const MappingHandle host = CreateSharedMapping(name_, 100);
  ASSERT_NE(host, kNoMapping);
  struct stat info {};
  ASSERT_EQ(stat(("/dev/shm/" + name_).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(CreateSharedMapping(name_, 100), kNoMapping);  // never reused

  const MappingHandle worker = OpenSharedMapping("/" + name_);
  ASSERT_NE(worker, kNoMapping);
  unsigned char* host_view = MapSharedView(host, 100);
  unsigned char* worker_view = MapSharedView(worker, 100);
  ASSERT_NE(host_view, nullptr);
  ASSERT_NE(worker_view, nullptr);
  std::memcpy(host_view, "request", 7);
  EXPECT_EQ(std::memcmp(worker_view, "request", 7), 0);

  UnmapSharedView(worker_view, 100);
  UnmapSharedView(host_view, 100);
  CloseSharedMapping(worker);
  CloseSharedMapping(host);
}

TEST_F(SharedMemoryTest, ViewLargerThanTheBufferIsRefused) {
  const MappingHandle host = CreateSharedMapping(name_, 100);
  ASSERT_NE(host, kNoMapping);
  const MappingHandle worker = OpenSharedMapping(name_);
  EXPECT_EQ(MapSharedView(worker, 101), nullptr);
  unsigned char* view = MapSharedView(worker, 100);
  EXPECT_NE(view, nullptr);
  UnmapSharedView(view, 100);
  CloseSharedMapping(worker);
  CloseSharedMapping(host);
}

TEST_F(SharedMemoryTest, OpeningNeverCreates) {
  EXPECT_EQ(OpenSharedMapping(name_), kNoMapping);
  struct stat info {};
  EXPECT_NE(stat(("/dev/shm/" + name_).c_str(), &info), 0);
  EXPECT_EQ(OpenSharedMapping("../" + name_), kNoMapping);
}

}  // namespace
}  // namespace Ketrun::Platform
