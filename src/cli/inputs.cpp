/*
 * Expands the names from the command line into a flat list of inputs, keeping their order. Folders
 * are walked recursively and filtered by extension; a file named directly is taken whatever its
 * extension.
 */
#include "cli/inputs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace Ketrun::Cli {

namespace {

// The extensions of the encodings the worker's image library decodes.
constexpr const char* kImageExtensions[] = {
    ".png", ".jpg", ".jpeg", ".jpe", ".jp2", ".bmp", ".dib", ".tif", ".tiff", ".webp",
    ".pbm", ".pgm", ".ppm",  ".pnm", ".pxm", ".sr",  ".ras", ".exr", ".hdr",  ".pic"};

// The image files below `folder`, sorted.
std::vector<std::string> ImagesBelow(const fs::path& folder, std::vector<std::string>& problems) {
  std::vector<std::string> found;
  std::error_code error;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  // An error while stepping ends the walk; the files found up to then are still returned, along
  // with a problem message.
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // Kept apart from error, so that an entry whose type cannot be read is skipped and the walk
    // goes on.
    std::error_code type_error;
    if (it->is_regular_file(type_error) && HasImageExtension(it->path().string())) {
      found.push_back(it->path().string());
    }
  }
  if (error)
    problems.push_back("cannot read the folder " + folder.string() + ": " + error.message());
  // Directory iteration has no specified order.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

bool HasImageExtension(const std::string& path) {
  std::string extension = fs::path(path).extension().string();
  // "SCAN.JPG" gives ".jpg". The unsigned char parameter matters because tolower is undefined for
  // negative values.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* known : kImageExtensions) {
    if (extension == known) return true;
  }
  return false;
}

std::vector<Input> ExpandInputs(const std::vector<std::string>& names,
                                std::vector<std::string>& problems) {
  std::vector<Input> inputs;
  for (const std::string& name : names) {
    if (name == kStandardInput) {
      // The empty path is what marks standard input for the code that reads it.
      inputs.push_back({name, ""});
      continue;
    }
    std::error_code error;
    // For a missing file this is false, so the name is kept as an input.
    if (fs::is_directory(name, error)) {
      for (const std::string& file : ImagesBelow(name, problems)) inputs.push_back({file, file});
    } else {
      inputs.push_back({name, name});
    }
  }
  return inputs;
}

}  // namespace Ketrun::Cli
