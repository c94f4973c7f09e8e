// The contract of platform/executable.h.

#include <gtest/gtest.h>

#include <filesystem>

#include "main/flags.h"
#include "platform/executable.h"

namespace Ketrun::Platform {
namespace {

// `pattern` with '/' as this system's separator and '%' as the other slash,
// which is no separator here.
std::string Path(std::string pattern) {
  // The slash that is not this system's separator: where the separator is '/', "C:%ocr" becomes
  // "C:\ocr", and where it is '\', it becomes "C:/ocr".
  constexpr char kOtherSlash = kPathSeparator == '/' ? '\\' : '/';
  for (char& c : pattern) {
    // Each character is replaced at most once, so a separator just written is not taken for a
    // pattern sign again.
    if (c == '/') c = kPathSeparator;
    else if (c == '%') c = kOtherSlash;
  }
  return pattern;
}

TEST(DirectoryOfPath, KeepsEverythingUpToTheLastSeparator) {
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/ketrun/bin/ketrun-worker", "/opt/ketrun/bin/"},
      {"C:/ocr/bin/ketrun-worker.exe", "C:/ocr/bin/"},
      {"/ketrun-worker", "/"},
      {"//server/share/ketrun-worker.exe", "//server/share/"},
      {"ketrun-worker", "./"},
      {"", "./"},
      {"C:%ocr%bin%ketrun-worker.exe", "./"},
      {"C:/ocr%bin%ketrun-worker.exe", "C:/"},
  };
  // Both columns go through Path, so one table serves either system. In
  // "C:/ocr%bin%ketrun-worker.exe" only the '/' counts, and the cut falls after "C:/".
  for (const auto& [path, directory] : cases) {
    EXPECT_EQ(DirectoryOfPath(Path(path)), Path(directory)) << Path(path);
  }
}

TEST(ExecutableDirectory, HoldsTheTestBinaryAndTheDefaultsAreBuiltOnIt) {
  const std::string directory = ExecutableDirectory();
  // Must stop the test here: back() on an empty string is undefined.
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(directory.back(), kPathSeparator);
  EXPECT_TRUE(std::filesystem::path(directory).is_absolute()) << directory;
#ifdef _WIN32
  const char* const binary = "platform_test.exe";
#else
  const char* const binary = "platform_test";
#endif
  // The directory already ends in a separator, so names are appended without one.
  EXPECT_TRUE(std::filesystem::is_regular_file(directory + binary)) << directory;
  EXPECT_EQ(FLAGS_det_model_dir, directory + Path("models/det"));
  EXPECT_EQ(FLAGS_cls_model_dir, directory + Path("models/cls"));
  EXPECT_EQ(FLAGS_rec_model_dir, directory + Path("models/rec"));
  EXPECT_EQ(FLAGS_char_list_file, directory + "ketrun_keys_v1.txt");
}

}  // namespace
}  // namespace Ketrun::Platform
