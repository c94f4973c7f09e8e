// ketrun-ocr --lang=cjk end to end: the real CLI and worker with the bundled detector and the
// CJK recogniser and dictionary that the build installs beside them.

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "cli_runner.h"
#include "worker_harness.h"

namespace Ketrun::Testing {
namespace {

const std::string kScreen = std::string(KETRUN_SOURCE_DIR) + "/tests/data/cjk_screen.png";

// The lines of tests/data/cjk_screen.png (drawn by tests/data/make_cjk_screen.py), in reading
// order: Simplified Chinese and Japanese with full-width and ASCII punctuation, Latin words,
// numbers and a path.
const std::vector<std::string> kScreenLines = {
    "系统设置",
    "语言：简体中文",
    "已保存 3 个文件 (2.5 MB)",
    "保存位置: /home/user/文档",
    "ファイルを開く",
    "ネットワークに接続しました",
    "取消",
    "确定",
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0, end;
  while ((end = text.find('\n', start)) != std::string::npos) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

TEST(CliCjk, TheCjkPairReadsTheScreen) {
  const CliRun run = RunCli({"--lang=cjk", "--cpu_threads=1", "--format=text", kScreen});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), kScreenLines.size()) << run.out;
  // Recogniser cjk v4 reads seven of the eight exactly; it still drops the narrow space between
  // "文件" and "(2.5 MB)". A model release must not read fewer.
  constexpr int kExactAtLeast = 7;
  int exact = 0;
  for (size_t i = 0; i < lines.size(); ++i) exact += lines[i] == kScreenLines[i];
  EXPECT_GE(exact, kExactAtLeast) << run.out;
  for (const char* line :
       {"系统设置", "保存位置: /home/user/文档", "ファイルを開く", "取消", "确定"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << run.out;
  }
}

TEST(CliCjk, TheLatinPairCannotReadIt) {
  // The worker's defaults stay Latin: dictionary v1 holds no Han or kana.
  const CliRun run = RunCli({"--cpu_threads=1", "--format=text", kScreen});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Lines(run.out).size(), kScreenLines.size())
      << "the detector is the same for both pairs";
  EXPECT_EQ(run.out.find("设置"), std::string::npos) << run.out;
}

TEST(CliCjk, ExplicitWorkerFlagsTakePrecedence) {
  // --lang=cjk with the Latin pair named explicitly reads as the Latin pair does.
  const std::string bin = std::string(KETRUN_BIN_DIR);
  const CliRun latin = RunCli({"--cpu_threads=1", "--format=text", kScreen});
  const CliRun both = RunCli({"--lang=cjk", "--rec_model_dir=" + bin + "/models/rec",
                              "--char_list_file=" + bin + "/ketrun_keys_v1.txt", "--cpu_threads=1",
                              "--format=text", kScreen});
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(both.out, latin.out);
  // A dictionary that does not exist ends the worker at its first request: that image fails.
  const CliRun missing =
      RunCli({"--lang=cjk", "--char_list_file=/nonexistent/keys.txt", "--format=text", kScreen});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
}

}  // namespace
}  // namespace Ketrun::Testing
