#pragma once

#include <string>

namespace Ketrun::Platform {

// Path separator of this system.
constexpr char kPathSeparator = '/';

// The directory part of `path` up to and including its last separator, or
// "./" when it holds none.
std::string DirectoryOfPath(const std::string& path);

// Directory of the running executable with its trailing separator, or "./"
// when it cannot be determined.
std::string ExecutableDirectory();

}  // namespace Ketrun::Platform
