#pragma once

#include <string>
#include <vector>

#include "cli/formats.h"

namespace Ketrun::Cli {

struct CommandLine {
  Format format = Format::kJson;
  std::string output_dir;      // empty: standard output
  std::string draw_dir;        // empty: no drawings
  std::string worker_path;     // empty: ketrun-worker next to ketrun-ocr
  std::string lang = "latin";  // the recogniser-and-dictionary pair (cli/languages.h)
  int jobs = 0;                // 0: chosen from the images and the cores
  bool quiet = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> worker_flags;  // passed through as given
  std::vector<std::string> images;        // files, folders and "-", in order
};

// Reads argv. False, with `error` set, for a command line that cannot be used
// (exit status 2). Options take their value as "--name value" or
// "--name=value"; other arguments that begin with "-" (except "-" itself) are
// worker flags; "--" ends the options.
bool ParseCommandLine(int argc, char** argv, CommandLine& out, std::string& error);

// The host options, for --help.
extern const char* const kHostOptionsHelp;

}  // namespace Ketrun::Cli
