#pragma once

#include <string>
#include <vector>

namespace Ketrun::Cli {

// The recogniser-and-dictionary pairs that --lang chooses among.
//   latin  the worker's defaults (models/rec, ketrun_keys_v1.txt): no flag is added;
//   cjk    Chinese and Japanese with Latin: models/rec_cjk and ketrun_keys_cjk_v1.txt,
//          both beside the worker executable as the build installs them.
// Names are matched exactly (lower case).
bool IsLanguage(const std::string& name);

// The worker flags that select `name`'s pair for the worker at `worker_path`
// (--rec_model_dir and --char_list_file, as paths in the worker's directory),
// empty for latin. The caller puts them before the user's own worker flags, so
// that an explicit --rec_model_dir or --char_list_file still wins.
std::vector<std::string> LanguageFlags(const std::string& name, const std::string& worker_path);

// The names, for messages: "latin or cjk".
extern const char* const kLanguageNames;

}  // namespace Ketrun::Cli
