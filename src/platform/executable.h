#pragma once

#include <string>

namespace Ketrun::Platform {

// Path separator of this system: on Windows the backslash alone (a forward
// slash is not taken as a separator there).
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// The directory part of `path` up to and including its last separator, or
// "." and the separator when it holds none.
std::string DirectoryOfPath(const std::string& path);

// Directory of the running executable with its trailing separator, or "."
// and the separator when it cannot be determined. On Windows the path comes
// in the ANSI code page, at most 259 bytes (longer paths arrive cut).
std::string ExecutableDirectory();

}  // namespace Ketrun::Platform
