#include "temp_directory.h"

#include <fstream>
#include <random>
#include <system_error>

namespace Ketrun::Testing {

namespace {

// Names already taken (by another run, or a directory left behind) are
// skipped; this many tries find a free one.
constexpr int kNameTries = 100;

}  // namespace

TempDirectory::TempDirectory(const std::string& prefix) {
  std::error_code error;
  const std::filesystem::path root = std::filesystem::temp_directory_path(error);
  if (error) return;
  std::random_device random;
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    const std::filesystem::path candidate =
        root / (prefix + "-" + std::to_string(random()) + std::to_string(random()));
    // create_directory is false, without an error, for a name that exists.
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
    if (error) return;
  }
}

TempDirectory::~TempDirectory() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDirectory::WriteFile(const std::string& name,
                                               const std::string& bytes) const {
  const std::filesystem::path file = path_ / name;
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file;
}

}  // namespace Ketrun::Testing
