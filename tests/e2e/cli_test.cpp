#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/process.h"
#include "worker_harness.h"

namespace Ketrun::Testing {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("ketrun-cli-" + std::to_string(Platform::CurrentProcessId()));
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(CliTest, WritesEachDocumentToTheOutputDirectory) {
  fs::create_directories(dir_);
  const fs::path copy = dir_ / "second.png";
  fs::copy_file(SamplePath(), copy);
  std::string out;
  ASSERT_EQ(RunCaptured(CliPath(), {"--output", (dir_ / "out").string(), SamplePath(), copy.string()}, out), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(Slurp(dir_ / "out" / "sample.json"), kEmptyResultDocument);
  EXPECT_EQ(Slurp(dir_ / "out" / "second.json"), kEmptyResultDocument);
}

TEST_F(CliTest, PrintsDocumentsAndPassesWorkerFlags) {
  std::string out;
  ASSERT_EQ(RunCaptured(CliPath(), {"--engine_kind=3", "--det_db_thresh=0.4", SamplePath()}, out), 0);
  EXPECT_EQ(out, kEmptyResultDocument);
}

TEST_F(CliTest, FailuresGiveNonZeroStatus) {
  std::string out;
  EXPECT_NE(RunCaptured(CliPath(), {"/nonexistent/image.png"}, out), 0);
  EXPECT_NE(RunCaptured(CliPath(), {"--worker=/nonexistent/worker", SamplePath()}, out), 0);
  EXPECT_NE(RunCaptured(CliPath(), {"--precision=fp64", SamplePath()}, out), 0);  // worker refuses
  EXPECT_NE(RunCaptured(CliPath(), {"--shared_buffer_size=1", SamplePath()}, out), 0);
  EXPECT_NE(RunCaptured(CliPath(), {}, out), 0);
}

}  // namespace
}  // namespace Ketrun::Testing
