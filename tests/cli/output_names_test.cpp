#include "cli/output_names.h"

#include <gtest/gtest.h>

namespace Ketrun::Cli {
namespace {

std::vector<Input> Files(const std::vector<std::string>& paths) {
  std::vector<Input> inputs;
  for (const auto& path : paths) inputs.push_back({path, path == "-" ? "" : path});
  return inputs;
}

TEST(OutputNamesTest, RepeatedStemsGetTheSmallestFreeNumber) {
  const struct {
    std::vector<std::string> paths, names;
  } cases[] = {
      {{"a/x.png", "b/y.png"}, {"x", "y"}},
      {{"a/x.png", "b/x.png", "c/x.jpg"}, {"x", "x-2", "x-3"}},
      // A real file named x-2 keeps its name; the second x skips it.
      {{"a/x.png", "b/x.png", "x-2.png"}, {"x", "x-3", "x-2"}},
      // Letter case does not make names different on every file system.
      {{"a/Shot.png", "b/shot.PNG"}, {"Shot", "shot-2"}},
      {{"-", "stdin.png"}, {"stdin", "stdin-2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(UniqueOutputNames(Files(c.paths)), c.names);
}

}  // namespace
}  // namespace Ketrun::Cli
