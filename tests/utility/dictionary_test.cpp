#include "utility/dictionary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "temp_directory.h"

namespace Ketrun {
namespace {

using std::string_literals::operator""s;

struct DictionaryCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> want;
};

std::ostream& operator<<(std::ostream& os, const DictionaryCase& c) { return os << c.name; }

class LoadDictionaryEntries : public testing::TestWithParam<DictionaryCase> {};

TEST_P(LoadDictionaryEntries, KeepsLineBytesWithoutLineEnds) {
  const Testing::TempDirectory directory("ketrun-dict");
  ASSERT_FALSE(directory.path().empty());
  const std::string path = directory.WriteFile("keys.txt", GetParam().bytes).string();
  EXPECT_THAT(LoadDictionary(path), testing::ElementsAreArray(GetParam().want));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadDictionaryEntries,
    testing::Values(DictionaryCase{"empty_file", "", {}},
                    DictionaryCase{"final_line_feed", "a\nb\n", {"a", "b"}},
                    DictionaryCase{"no_final_line_feed", "a\nb", {"a", "b"}},
                    DictionaryCase{"empty_line_keeps_its_place", "a\n\nb", {"a", "", "b"}},
                    DictionaryCase{"only_a_line_feed", "\n", {""}},
                    DictionaryCase{"crlf_line_ends", "a\r\nb\r\n", {"a", "b"}},
                    // A carriage return is part of the line end only right before a line feed.
                    DictionaryCase{"inner_carriage_return", "a\rb\n", {"a\rb"}},
                    DictionaryCase{"carriage_return_at_end_of_file", "a\nb\r", {"a", "b\r"}},
                    DictionaryCase{"blanks_and_tabs_kept", " \n\t x \n", {" ", "\t x "}},
                    DictionaryCase{"byte_order_mark_kept",
                                   "\xEF\xBB\xBF"
                                   "a\nb\n",
                                   {"\xEF\xBB\xBF"
                                    "a",
                                    "b"}},
                    DictionaryCase{"multibyte_and_nul",
                                   "\xE4\xB8\xAD\n"
                                   "a\0b\n"s,
                                   {"\xE4\xB8\xAD", "a\0b"s}}),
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
#ifdef _WIN32
  const char* const null_device = "NUL";
#else
  const char* const null_device = "/dev/null";
#endif
  constexpr int kStdout = 1;
  constexpr int kStderr = 2;
  const int captured = dup(kStderr);
  const int null_fd = open(null_device, O_WRONLY);
  dup2(null_fd, kStderr);
  dup2(captured, kStdout);
  std::atexit([] {
    const char marker[] = "[exit handlers ran]";
    (void)!write(kStdout, marker, sizeof marker - 1);
  });
  LoadDictionary(path);
}

TEST(LoadDictionaryDeathTest, UnopenableFileEndsProcessWithMessage) {
  // Paths that stay the same in a death test's child, which on Windows runs
  // the test again from its start: a directory that exists, and a file in
  // one that does not.
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  for (const std::string& path :
       {(temp / "ketrun-no-such-dir" / "keys.txt").string(), temp.string()}) {
    SCOPED_TRACE(path);
    EXPECT_EXIT(LoadWithStdoutCaptured(path), testing::ExitedWithCode(1),
                "^no such label file: " + EscapeRegex(path) +
                    ", exit the program\\.\\.\\.\n\\[exit handlers ran\\]$");
  }
}

}  // namespace
}  // namespace Ketrun
