/*
 * Checks which flags a language adds to the worker's command line and which names count as
 * languages. The paths of the cjk pair are derived from the worker's own path. Both sides of the
 * comparison go through Native, so one table serves systems with either separator.
 */
#include "cli/languages.h"

#include <gtest/gtest.h>

#include "platform/executable.h"

namespace Ketrun::Cli {
namespace {

// `path` with this system's separator.
std::string Native(std::string path) {
  for (char& c : path) {
    if (c == '/') c = Platform::kPathSeparator;
  }
  return path;
}

TEST(LanguagesTest, CjkNamesThePairBesideTheWorkerLatinAddsNothing) {
  struct Case {
    std::string lang, worker;
    std::vector<std::string> flags;
  };
  // A worker named without a folder gives paths that start with "./".
  const Case cases[] = {
      {"cjk",
       "/opt/ketrun/bin/ketrun-worker",
       {"--rec_model_dir=/opt/ketrun/bin/models/rec_cjk",
        "--char_list_file=/opt/ketrun/bin/ketrun_keys_cjk_v1.txt"}},
      {"cjk",
       "ketrun-worker",
       {"--rec_model_dir=./models/rec_cjk", "--char_list_file=./ketrun_keys_cjk_v1.txt"}},
      {"latin", "/opt/ketrun/bin/ketrun-worker", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang + " " + c.worker);
    std::vector<std::string> expected;
    for (const std::string& flag : c.flags) expected.push_back(Native(flag));
    EXPECT_EQ(LanguageFlags(c.lang, Native(c.worker)), expected);
  }
  EXPECT_TRUE(IsLanguage("latin") && IsLanguage("cjk"));
  // Names match by exact case, and the empty string is no language.
  EXPECT_FALSE(IsLanguage("") || IsLanguage("ja") || IsLanguage("Latin"));
}

}  // namespace
}  // namespace Ketrun::Cli
