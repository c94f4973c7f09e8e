// What a Linux host sees of the shared buffer: a file under /dev/shm, whose
// name the host removes once the worker has it. (A Windows buffer's name goes
// with its last handle.)

#include <gtest/gtest.h>

#include <dirent.h>

#include "platform/process.h"
#include "worker_harness.h"

namespace Ketrun::Testing {
namespace {

TEST(PosixStartup, NoBufferNameIsLeftBehind) {
  {
    WorkerClient worker(Options());
    ASSERT_TRUE(worker.Start()) << worker.error();
  }
  const std::string prefix = "ketrun-" + std::to_string(Platform::CurrentProcessId()) + "-";
  DIR* shm = opendir("/dev/shm");
  ASSERT_NE(shm, nullptr);
  while (dirent* entry = readdir(shm)) {
    EXPECT_NE(std::string(entry->d_name).rfind(prefix, 0), 0u) << entry->d_name;
  }
  closedir(shm);
}

}  // namespace
}  // namespace Ketrun::Testing
