/*
 * Translates a language name into the worker flags that select its model and dictionary, as paths
 * beside the worker executable.
 */
#include "cli/languages.h"

#include "platform/executable.h"

namespace Ketrun::Cli {

namespace {

constexpr const char* kLatin = "latin";
constexpr const char* kCjk = "cjk";
// Where the build installs the CJK pair, relative to the worker's directory.
constexpr const char* kCjkModelDir = "models/rec_cjk";
constexpr const char* kCjkDictionary = "ketrun_keys_cjk_v1.txt";

std::string Native(std::string relative) {
  for (char& c : relative) {
    if (c == '/') c = Platform::kPathSeparator;
  }
  return relative;
}

}  // namespace

const char* const kLanguageNames = "latin or cjk";

bool IsLanguage(const std::string& name) { return name == kLatin || name == kCjk; }

std::vector<std::string> LanguageFlags(const std::string& name, const std::string& worker_path) {
  // Gives no flags for unknown names too, so names need checking with IsLanguage first.
  if (name != kCjk) return {};
  // The parts are joined without a separator, so this must end in one.
  const std::string dir = Platform::DirectoryOfPath(worker_path);
  return {"--rec_model_dir=" + dir + Native(kCjkModelDir),
          "--char_list_file=" + dir + kCjkDictionary};
}

}  // namespace Ketrun::Cli
