/*
 * Runs the CLI on images written to a temporary folder and checks its output files, standard
 * output, error text and exit status. The fixture removes the folder before and after each test,
 * and its helpers write the inputs and put the test model flags ahead of a test's own. For the
 * image with text, the expected document comes from a worker driven directly through the client,
 * so both routes must agree byte for byte.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/process.h"
#include "worker_harness.h"

namespace Ketrun::Testing {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a missing output shows up as a failed
// comparison.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() / ("ketrun-cli-" + std::to_string(Platform::CurrentProcessId()));
    // Clears what an earlier run with the same process id may have left. The folder itself is made
    // by WriteFile.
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
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the path is returned.
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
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
  ASSERT_EQ(Cli({"--engine_kind=3", "--det_db_thresh=0.4", blank.string(), blank.string()}, out),
            0);
  // The same input given twice is printed twice, one document straight after the other with
  // nothing between them.
  EXPECT_EQ(out, std::string(kEmptyResultDocument) + kEmptyResultDocument);
}

// Inputs that hold no image to send: each file is named on standard error
// with the reason, a folder without images gives nothing, and the images
// after them are still read.
TEST_F(CliTest, FilesThatCannotBeSentAreReportedAndTheBatchGoesOn) {
  const fs::path empty = WriteFile("empty.png", {});
  const fs::path folder = dir_ / "folder.png";
  fs::create_directories(folder);
  // A path that runs through a regular file fails with "Not a directory", a different error from
  // that of a missing file.
  const fs::path under_a_file = empty / "inner.png";
  const fs::path missing = dir_ / "missing.png";
  const fs::path blank = WriteFile("blank.png", BlankPng());
  struct Case {
    fs::path path;
    const char* reason;  // nullptr: not reported
  };
  const Case cases[] = {{folder, nullptr},
                        {empty, ": it is empty, not an image"},
                        {under_a_file, ": cannot read it: Not a directory"},
                        {missing, ": cannot read it: No such file or directory"}};
  // After "-c" and the script, the shell takes the next argument as $0 and the rest as $@, so the
  // CLI's path must come first here.
  std::vector<std::string> args = {CliPath(), "--quiet"};
  for (const auto& a : TestModelFlags()) args.push_back(a);
  args.insert(args.end(), {"--output", (dir_ / "out").string()});
  for (const auto& c : cases) args.push_back(c.path.string());
  args.push_back(blank.string());
  // The CLI's standard error, through a shell that makes it the captured output.
  args.insert(args.begin(), {"-c", "exec \"$0\" \"$@\" 2>&1"});
  std::string err;
  // The shell replaces itself by exec, so this is the CLI's own status: 1 because some inputs
  // failed, although the last image was still read.
  EXPECT_EQ(RunCaptured("/bin/sh", args, err), 1) << err;
  for (const auto& c : cases) {
    if (c.reason == nullptr) continue;
    EXPECT_NE(err.find("ketrun-ocr: " + c.path.string() + c.reason), std::string::npos)
        << c.path << "\n"
        << err;
  }
  EXPECT_EQ(Slurp(dir_ / "out" / "blank.json"), kEmptyResultDocument) << err;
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
