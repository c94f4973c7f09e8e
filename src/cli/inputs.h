#pragma once

#include <string>
#include <vector>

namespace Ketrun::Cli {

// The name of the standard input among the inputs.
constexpr const char* kStandardInput = "-";

// One image to recognise.
struct Input {
  std::string name;  // as shown to the user and in the outputs: a path, or "-"
  std::string path;  // to read from; empty for standard input
};

// The images the command line names, in order: a file as it is, a folder as
// the files below it (recursively, symbolic links to folders not followed)
// whose extension is an image extension, sorted by path, and "-" as standard
// input. A name that is neither (for instance a missing file) stays an input
// of its own, so that it fails, with its name, when its turn comes.
// `problems` receives a message for each folder that could not be read
// completely.
std::vector<Input> ExpandInputs(const std::vector<std::string>& names,
                                std::vector<std::string>& problems);

// Whether `path` ends in one of the image extensions (any letter case).
bool HasImageExtension(const std::string& path);

}  // namespace Ketrun::Cli
