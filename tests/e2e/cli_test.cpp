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

  // The CLI with the test models and `args` after them.
  int Cli(std::vector<std::string> args, std::string& out) {
    std::vector<std::string> all = TestModelFlags();
    all.insert(all.end(), args.begin(), args.end());
    return RunCaptured(CliPath(), all, out);
  }

  // The worker's own document for `png`, as the client library gets it.
  static std::string WorkerDocument(const std::vector<unsigned char>& png) {
    WorkerClient worker(Options());
    std::string document;
    EXPECT_TRUE(worker.Start() && worker.Recognize(png, document)) << worker.error();
    return document;
  }

  fs::path WriteFile(const std::string& name, const std::vector<unsigned char>& bytes) {
    fs::create_directories(dir_);
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return dir_ / name;
  }
};

TEST_F(CliTest, WritesEachDocumentToTheOutputDirectory) {
  const fs::path lines = WriteFile("lines.png", TwoLinePng());
  const fs::path blank = WriteFile("blank.png", BlankPng());
  std::string out;
  ASSERT_EQ(Cli({"--output", (dir_ / "out").string(), lines.string(), blank.string()}, out), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(Slurp(dir_ / "out" / "lines.json"), WorkerDocument(TwoLinePng()));
  EXPECT_EQ(Slurp(dir_ / "out" / "blank.json"), kEmptyResultDocument);
}

TEST_F(CliTest, PrintsDocumentsAndPassesWorkerFlags) {
  const fs::path blank = WriteFile("blank.png", BlankPng());
  std::string out;
  ASSERT_EQ(Cli({"--engine_kind=3", "--det_db_thresh=0.4", blank.string(), blank.string()}, out), 0);
  EXPECT_EQ(out, std::string(kEmptyResultDocument) + kEmptyResultDocument);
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
