#include "utility/dictionary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace Ketrun {
namespace {

using std::string_literals::operator""s;

struct DictionaryCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> want;
};

std::ostream& operator<<(std::ostream& os, const DictionaryCase& c) { return os << c.name; }

std::string WriteTempFile(const std::string& bytes) {
  std::string path = testing::TempDir() + "ketrun_dictXXXXXX";
  const int fd = mkstemp(path.data());
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  return path;
}

class LoadDictionaryEntries : public testing::TestWithParam<DictionaryCase> {};

TEST_P(LoadDictionaryEntries, KeepsLineBytesWithoutLineEnds) {
  const std::string path = WriteTempFile(GetParam().bytes);
  EXPECT_THAT(LoadDictionary(path), testing::ElementsAreArray(GetParam().want));
  std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadDictionaryEntries,
    testing::Values(
        DictionaryCase{"empty_file", "", {}},
        DictionaryCase{"final_line_feed", "a\nb\n", {"a", "b"}},
        DictionaryCase{"no_final_line_feed", "a\nb", {"a", "b"}},
        DictionaryCase{"empty_line_keeps_its_place", "a\n\nb", {"a", "", "b"}},
        DictionaryCase{"only_a_line_feed", "\n", {""}},
        DictionaryCase{"crlf_line_ends", "a\r\nb\r\n", {"a", "b"}},
        // A carriage return is part of the line end only right before a line feed.
        DictionaryCase{"inner_carriage_return", "a\rb\n", {"a\rb"}},
        DictionaryCase{"carriage_return_at_end_of_file", "a\nb\r", {"a", "b\r"}},
        DictionaryCase{"blanks_and_tabs_kept", " \n\t x \n", {" ", "\t x "}},
        DictionaryCase{"byte_order_mark_kept", "\xEF\xBB\xBF" "a\nb\n", {"\xEF\xBB\xBF" "a", "b"}},
        DictionaryCase{"multibyte_and_nul", "\xE4\xB8\xAD\n" "a\0b\n"s, {"\xE4\xB8\xAD", "a\0b"s}}),
    [](const testing::TestParamInfo<DictionaryCase>& info) { return info.param.name; });

std::string EscapeRegex(const std::string& text) {
  std::string escaped;
  for (char ch : text) {
    if (std::string(".^$|()[]{}*+?\\").find(ch) != std::string::npos) escaped += '\\';
    escaped += ch;
  }
  return escaped;
}

// Runs in the death-test child: standard output goes to the captured stream
// and standard error is discarded, so the expectation sees standard output
// only. An exit handler proves that the process ends through the normal exit.
void LoadWithStdoutCaptured(const std::string& path) {
  const int captured = dup(STDERR_FILENO);
  const int null_fd = open("/dev/null", O_WRONLY);
  dup2(null_fd, STDERR_FILENO);
  dup2(captured, STDOUT_FILENO);
  std::atexit([] {
    const char marker[] = "[exit handlers ran]";
    (void)!write(STDOUT_FILENO, marker, sizeof marker - 1);
  });
  LoadDictionary(path);
}

TEST(LoadDictionaryDeathTest, UnopenableFileEndsProcessWithMessage) {
  const std::string dir = testing::TempDir() + "ketrun_dict_dirXXXXXX";
  std::string dir_path = dir;
  ASSERT_NE(mkdtemp(dir_path.data()), nullptr);

  for (const std::string& path : {testing::TempDir() + "ketrun-no-such-dir/keys.txt", dir_path}) {
    SCOPED_TRACE(path);
    EXPECT_EXIT(LoadWithStdoutCaptured(path), testing::ExitedWithCode(1),
                "^no such label file: " + EscapeRegex(path) +
                    ", exit the program\\.\\.\\.\n\\[exit handlers ran\\]$");
  }
  rmdir(dir_path.c_str());
}

}  // namespace
}  // namespace Ketrun
