// ketrun-ocr: runs one worker for all the images named on the command line and
// prints each result document, or writes it to DIR/<image file stem>.json.

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "client/worker_client.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "Usage: ketrun-ocr [worker flags] [--output DIR] [--worker PATH] IMAGE...\n"
    "\n"
    "Recognises the text of each IMAGE with one worker process and prints each\n"
    "result document to standard output, or with --output writes it to\n"
    "DIR/<image file stem>.json. Worker flags take the form --name=value\n"
    "(for example --det_db_thresh=0.3 or --use_angle_cls=true) and are passed\n"
    "to the worker; the host flags are set by ketrun-ocr itself.\n";

constexpr std::uintmax_t kMinimumBufferSize = 16u << 20;

struct Arguments {
  std::string output_dir;
  std::string worker_path;
  std::vector<std::string> worker_flags;
  std::vector<std::string> images;
};

bool IsHostFlag(const std::string& arg) {
  for (const char* name : {"host_process_id", "host_thread_id", "shared_buffer_name",
                           "shared_buffer_size"}) {
    const std::string flag = std::string("--") + name;
    if (arg == flag || arg.rfind(flag + "=", 0) == 0) return true;
  }
  return false;
}

// Returns 0 when the command line is usable, else the exit status to end with.
int ParseArguments(int argc, char** argv, Arguments& out) {
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options_done || arg.rfind("-", 0) != 0 || arg == "-") {
      out.images.push_back(arg);
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return -1;
    } else if (arg == "--output" || arg == "--worker") {
      if (i + 1 >= argc) {
        std::cerr << "ketrun-ocr: " << arg << " needs a value\n";
        return 2;
      }
      (arg == "--output" ? out.output_dir : out.worker_path) = argv[++i];
    } else if (arg.rfind("--output=", 0) == 0) {
      out.output_dir = arg.substr(9);
    } else if (arg.rfind("--worker=", 0) == 0) {
      out.worker_path = arg.substr(9);
    } else if (IsHostFlag(arg)) {
      std::cerr << "ketrun-ocr: " << arg << " is set by ketrun-ocr itself\n";
      return 2;
    } else {
      out.worker_flags.push_back(arg);
    }
  }
  if (out.images.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  return 0;
}

bool ReadFile(const std::string& path, std::vector<unsigned char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // The documents go out byte for byte, without line-feed translation.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  Arguments args;
  const int parsed = ParseArguments(argc, argv, args);
  if (parsed != 0) return parsed < 0 ? 0 : parsed;

  // The buffer must hold the largest image; a missing file is reported when
  // its turn comes.
  std::uintmax_t largest = 0;
  std::set<std::string> stems;
  for (const auto& image : args.images) {
    std::error_code error;
    const auto size = fs::file_size(image, error);
    if (!error) largest = std::max(largest, size);
    if (!args.output_dir.empty() && !stems.insert(fs::path(image).stem().string()).second) {
      std::cerr << "ketrun-ocr: two images share the file stem of " << image
                << "; their results would overwrite each other\n";
      return 2;
    }
  }
  if (largest > 0x7FFFFFFFu) {
    std::cerr << "ketrun-ocr: an image is larger than 2 GiB\n";
    return 1;
  }
  if (!args.output_dir.empty()) {
    std::error_code error;
    fs::create_directories(args.output_dir, error);
    if (error) {
      std::cerr << "ketrun-ocr: cannot create " << args.output_dir << ": " << error.message() << "\n";
      return 1;
    }
  }

  Ketrun::WorkerOptions options;
  options.worker_path = args.worker_path;
  options.worker_flags = args.worker_flags;
  options.buffer_size = static_cast<uint32_t>(std::max(kMinimumBufferSize, largest));
  options.worker_stdout_fd = fileno(stderr);  // keep standard output for the documents
  Ketrun::WorkerClient worker(options);
  if (!worker.Start()) {
    std::cerr << "ketrun-ocr: " << worker.error() << "\n";
    return 1;
  }

  int status = 0;
  for (const auto& image : args.images) {
    std::vector<unsigned char> bytes;
    if (!ReadFile(image, bytes)) {
      std::cerr << "ketrun-ocr: cannot read " << image << "\n";
      status = 1;
      continue;
    }
    std::string document;
    if (!worker.Recognize(bytes, document)) {
      // The worker has died, hung or lost its turn on the buffer: stop here.
      std::cerr << "ketrun-ocr: " << image << ": " << worker.error() << "\n";
      return 1;
    }
    if (args.output_dir.empty()) {
      std::cout << document << std::flush;
    } else if (!WriteFile(fs::path(args.output_dir) / (fs::path(image).stem().string() + ".json"),
                          document)) {
      std::cerr << "ketrun-ocr: cannot write the result of " << image << "\n";
      status = 1;
    }
  }
  return status;
}
