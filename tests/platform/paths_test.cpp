/*
 * Checks the text rules for paths and buffer names where '/' is the separator. A path is cut after
 * its last slash, or becomes "./" when it has none, and the test binary's own directory must start
 * and end with a slash. A shared buffer name must be one plain component, with at most one leading
 * slash.
 */
#include <gtest/gtest.h>

#include "platform/executable.h"
#include "platform/shared_memory.h"

namespace Ketrun::Platform {
namespace {

TEST(DirectoryOfPath, KeepsEverythingUpToTheLastSlash) {
  const std::pair<std::string, std::string> cases[] = {
      {"/opt/ketrun/bin/ketrun-worker", "/opt/ketrun/bin/"},
      {"/ketrun-worker", "/"},
      {"ketrun-worker", "./"},
      {"", "./"},
      {"C:\\ocr\\bin\\ketrun-worker", "./"},  // a backslash is no separator here
  };
  for (const auto& [path, directory] : cases) EXPECT_EQ(DirectoryOfPath(path), directory) << path;
}

TEST(ExecutableDirectory, IsTheDirectoryOfTheTestBinary) {
  const std::string directory = ExecutableDirectory();
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(directory.front(), '/');
  EXPECT_EQ(directory.back(), '/');
}

TEST(SharedBufferName, OnlyOnePlainComponentIsValid) {
  // The last name is built with its length, 3, since a bare literal would end at the NUL and pass
  // as "a".
  const std::pair<std::string, bool> cases[] = {
      {"ketrun-buffer", true},  {"/ketrun-buffer", true}, {"a.b", true},
      {"", false},              {"/", false},             {".", false},
      {"..", false},            {"/..", false},           {"a/b", false},
      {"//a", false},           {"../etc", false},        {std::string("a\0b", 3), false},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(IsValidSharedBufferName(name), valid) << name;
}

}  // namespace
}  // namespace Ketrun::Platform
