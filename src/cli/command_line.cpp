/*
 * Turns argv into a CommandLine in one pass from left to right, sorting arguments into images, the
 * program's own options and flags kept for the worker. The order of the tests matters: images and
 * "--" come first, then the switches without a value, then the refusal of reserved flags, and what
 * matches no option is handed on unchanged. The first bad argument ends the pass, with `out`
 * holding what was read before it.
 */
#include "cli/command_line.h"

#include <cstdlib>

#include "cli/inputs.h"
#include "cli/languages.h"

namespace Ketrun::Cli {

namespace {

// Upper bound of --jobs: far beyond any core count, low enough that a typo
// does not start thousands of workers.
constexpr int kMaxJobs = 256;

const char* const kWorkerSetFlags[] = {"host_process_id", "host_thread_id", "shared_buffer_name",
                                       "shared_buffer_size"};

// Matches one or two dashes, bare or with a value: "-shared_buffer_size" and
// "--shared_buffer_size=4096" match, while "--shared_buffer_sizes" does not, since the name must
// end there or be followed by "=".
bool IsHostFlag(const std::string& arg) {
  for (const char* name : kWorkerSetFlags) {
    for (const std::string& flag : {std::string("--") + name, std::string("-") + name}) {
      if (arg == flag || arg.rfind(flag + "=", 0) == 0) return true;
    }
  }
  return false;
}

}  // namespace

const char* const kHostOptionsHelp =
    "  --format F     json (default: the worker's result document as it is), text,\n"
    "                 tsv, jsonl, hocr or html\n"
    "  --output DIR   one file per image, DIR/<name>.<format extension>; <name> is the\n"
    "                 image's file stem, and a stem met again gets -2, -3, ...\n"
    "  --draw DIR     each image with its boxes drawn by the worker, DIR/<name>.png\n"
    "  --jobs N       N workers in parallel (default: 1 for one image, else one per\n"
    "                 two cores, at least 2 with 2 cores, at most one per image);\n"
    "                 each gets --cpu_threads = cores / N (at least 1) unless\n"
    "                 --cpu_threads is given\n"
    "  --quiet        no progress line (it is shown only when standard error is a\n"
    "                 terminal and there is more than one image)\n"
    "  --lang L       the recogniser and dictionary: latin (default; the worker's\n"
    "                 own --rec_model_dir and --char_list_file) or cjk (Chinese and\n"
    "                 Japanese screens with their Latin text: models/rec_cjk and\n"
    "                 ketrun_keys_cjk_v1.txt beside the worker); a --rec_model_dir or\n"
    "                 --char_list_file given as well takes precedence\n"
    "  --worker PATH  the worker executable (default: ketrun-worker beside ketrun-ocr)\n"
    "  --version      ketrun-ocr's version and the bundled models' version\n"
    "  --help         this text\n";

bool ParseCommandLine(int argc, char** argv, CommandLine& out, std::string& error) {
  bool options_done = false;
  bool have_stdin = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options_done || arg.rfind("-", 0) != 0 || arg == kStandardInput) {
      if (arg == kStandardInput && !options_done) {
        if (have_stdin) {
          error = "standard input (-) can be named only once";
          return false;
        }
        have_stdin = true;
      }
      out.images.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      out.help = true;
      continue;
    }
    if (arg == "--version") {
      out.version = true;
      continue;
    }
    if (arg == "--quiet" || arg == "-q") {
      out.quiet = true;
      continue;
    }
    if (IsHostFlag(arg)) {
      error = arg + " is set by ketrun-ocr itself";
      return false;
    }
    // The options with a value.
    std::string name = arg, value;
    bool has_value = false;
    const size_t equals = arg.find('=');
    // Only the first "=" splits, so "--output=a=b" gives the value "a=b".
    if (equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
      has_value = true;
    }
    // Points at a field of `out`, or at a local of this iteration when the value must still be
    // checked; null means no option matched.
    std::string* target = nullptr;
    std::string jobs;
    std::string format;
    std::string lang;
    if (name == "--output") target = &out.output_dir;
    else if (name == "--lang") target = &lang;
    else if (name == "--draw") target = &out.draw_dir;
    else if (name == "--worker") target = &out.worker_path;
    else if (name == "--jobs" || name == "-j") target = &jobs;
    else if (name == "--format" || name == "-f") target = &format;
    // The whole argument is kept, "=value" included. A separate value is not taken along: in
    // "--cpu_threads 4" the 4 is read as an image.
    if (target == nullptr) {
      out.worker_flags.push_back(arg);
      continue;
    }
    if (!has_value) {
      if (i + 1 >= argc) {
        error = name + " needs a value";
        return false;
      }
      // The next argument is taken whatever it looks like, so "--output --quiet" names a folder
      // "--quiet"; advancing i keeps it from being read again.
      value = argv[++i];
    }
    // Catches "--output=" as well as an empty next argument.
    if (value.empty()) {
      error = name + " needs a value";
      return false;
    }
    *target = value;
    if (target == &jobs) {
      char* end = nullptr;
      const long n = std::strtol(jobs.c_str(), &end, 10);
      // The end pointer exposes trailing characters, as in "4x", and text without digits. A number
      // too large for long comes back as LONG_MAX or LONG_MIN, which the range test refuses.
      if (*end != '\0' || n < 1 || n > kMaxJobs) {
        error = "--jobs takes a number from 1 to " + std::to_string(kMaxJobs) + ", not " + jobs;
        return false;
      }
      out.jobs = static_cast<int>(n);
    } else if (target == &lang) {
      if (!IsLanguage(lang)) {
        error = "unknown language " + lang + " (" + kLanguageNames + ")";
        return false;
      }
      out.lang = lang;
    } else if (target == &format && !ParseFormat(format, out.format)) {
      error = "unknown format " + format + " (json, text, tsv, jsonl, hocr or html)";
      return false;
    }
  }
  // Tested after the loop, so --help or --version excuses a missing image wherever it stands, but
  // not an error in another argument.
  if (out.images.empty() && !out.help && !out.version) {
    error = "no image given";
    return false;
  }
  return true;
}

}  // namespace Ketrun::Cli
