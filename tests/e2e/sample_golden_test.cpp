// What the product prints for its own sample: the bundled models on
// samples/sample.png through ketrun-ocr and the real worker give exactly the
// lines of samples/sample.expected.txt. A model release that reads the sample
// differently updates that file in the same commit.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "cli_runner.h"
#include "worker_harness.h"

namespace Ketrun::Testing {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SampleGoldenTest, BundledModelsReadTheSampleExactly) {
  const std::string expected =
      ReadText(std::string(KETRUN_SOURCE_DIR) + "/samples/sample.expected.txt");
  ASSERT_FALSE(expected.empty());
  for (const char* threads : {"--cpu_threads=1", "--cpu_threads=4"}) {
    const CliRun run = RunCli({"--quiet", "--format", "text", threads, SamplePath()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected) << "with " << threads;
  }
}

}  // namespace
}  // namespace Ketrun::Testing
