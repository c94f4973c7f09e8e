#pragma once

#include <string>

namespace Ketrun::Platform {

// Path separator of this system.
constexpr char kPathSeparator = '/';

// Directory of the running executable with its trailing separator, or "./"
// when it cannot be determined.
std::string ExecutableDirectory();

}  // namespace Ketrun::Platform
