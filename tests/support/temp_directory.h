#pragma once

#include <filesystem>
#include <string>

namespace Ketrun::Testing {

// A new, empty directory under the system's temporary directory, removed with
// everything in it when the object ends. path() is empty when none could be
// made.
class TempDirectory {
 public:
  explicit TempDirectory(const std::string& prefix = "ketrun-test");
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes `bytes` to the file `name` in the directory; returns its path.
  std::filesystem::path WriteFile(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

}  // namespace Ketrun::Testing
