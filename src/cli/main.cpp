// ketrun-ocr: recognises the text of images with ketrun-worker processes and
// writes it in the format asked for.

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "cli/command_line.h"
#include "cli/formats.h"
#include "cli/image_batch.h"
#include "cli/inputs.h"
#include "cli/languages.h"
#include "cli/output_names.h"
#include "cli/progress.h"
#include "cli/version.h"
#include "cli/worker_flags.h"
#include "platform/executable.h"

namespace fs = std::filesystem;
using namespace Ketrun::Cli;

namespace {

// The buffer holds the largest image, and never less than this, so that
// result documents of pages with many lines fit too.
constexpr std::uintmax_t kMinimumBufferSize = 16u << 20;
// 2147483647, one byte short of 2 GiB, which also fits the uint32_t that takes the buffer size.
constexpr std::uintmax_t kMaximumBufferSize = 0x7FFFFFFFu;

// Worker flags whose values are paths the worker opens; with --draw the
// worker runs in another directory, so relative ones are made absolute.
constexpr const char* kPathFlags[] = {"det_model_dir", "cls_model_dir", "rec_model_dir",
                                      "char_list_file", "flagfile"};

std::string DefaultWorkerPath() {
#ifdef _WIN32
  return Ketrun::Platform::ExecutableDirectory() + "ketrun-worker.exe";
#else
  return Ketrun::Platform::ExecutableDirectory() + "ketrun-worker";
#endif
}

// Whether `flags` set worker flag `name` (as --name=..., -name=..., --name).
bool SetsFlag(const std::vector<std::string>& flags, const std::string& name) {
  for (const std::string& flag : flags) {
    for (const std::string& form : {"--" + name, "-" + name}) {
      // Either the bare flag or the flag with "=" directly after it, so "--cpu_threads_x=2" does
      // not count as cpu_threads.
      if (flag == form || flag.rfind(form + "=", 0) == 0) return true;
    }
  }
  return false;
}

// Resolves against this process's current directory and rewrites flags of the form --name=value or
// -name=value; others stay as they are.
void MakePathFlagsAbsolute(std::vector<std::string>& flags) {
  for (std::string& flag : flags) {
    for (const char* name : kPathFlags) {
      for (const std::string& form :
           {std::string("--") + name + "=", std::string("-") + name + "="}) {
        // An empty value stays empty instead of being resolved as a path.
        if (flag.rfind(form, 0) != 0 || flag.size() == form.size()) continue;
        std::error_code error;
        const fs::path absolute = fs::absolute(flag.substr(form.size()), error);
        // If the path cannot be resolved, the flag keeps its relative value.
        if (!error) flag = form + absolute.string();
      }
    }
  }
}

// These are left out of the help's flag list, because ketrun-ocr fills them in.
bool IsSetByHost(const std::string& flag) {
  for (const char* name :
       {"host_process_id", "host_thread_id", "shared_buffer_name", "shared_buffer_size"}) {
    if (flag == name) return true;
  }
  return false;
}

void PrintHelp(const std::string& worker_path) {
  std::cout << "Usage: ketrun-ocr [options] [worker flags] IMAGE|FOLDER|- ...\n"
               "\n"
               "Recognises the text of each image with ketrun-worker processes. A FOLDER\n"
               "stands for the image files below it (by extension, sorted); - is one image\n"
               "read from standard input. Exit status: 0 when every image was read, 1 when\n"
               "any failed (each failure is named on standard error), 2 for a command line\n"
               "that cannot be used.\n"
               "\n"
               "Options:\n"
            << kHostOptionsHelp << "\n";
  std::vector<WorkerFlag> flags;
  std::string error;
  // The flags come from the worker itself, so the list fits the worker in use. The host options
  // are already printed by then and appear even if this fails.
  if (!ReadWorkerFlags(worker_path, flags, error)) {
    std::cout << "Worker flags: cannot be listed (" << error << ")\n";
    return;
  }
  std::cout << "Worker flags, passed to each worker as --name=value (defaults as " << worker_path
            << " reports them):\n";
  for (const WorkerFlag& flag : flags) {
    if (IsSetByHost(flag.name)) continue;
    std::string value = flag.default_value;
    if (flag.type == "double") {
      // The flag library lists doubles with 17 digits (0.29999999999999999).
      char shortest[32];
      // At 15 digits, 0.29999999999999999 prints as 0.3.
      std::snprintf(shortest, sizeof(shortest), "%.15g", std::strtod(value.c_str(), nullptr));
      value = shortest;
    }
    std::cout << "  --" << flag.name << "=" << flag.type
              << "  (default: " << (value.empty() ? "\"\"" : value) << ")\n";
    if (!flag.meaning.empty()) std::cout << "      " << flag.meaning << "\n";
  }
  std::cout << "host_process_id, host_thread_id, shared_buffer_name and shared_buffer_size are\n"
               "set by ketrun-ocr itself.\n";
}

bool ReadStandardInput(std::vector<unsigned char>& bytes) {
  unsigned char chunk[1 << 16];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), stdin)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  return std::ferror(stdin) == 0;
}

bool WriteFile(const fs::path& path, const std::string& text) {
  FILE* file = std::fopen(path.string().c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose is called even after a short write, to release the file. Its result counts because
  // buffered data may reach the disk only then, and a full disk shows up here.
  return std::fclose(file) == 0 && written;
}

bool CreateFolder(const std::string& dir) {
  std::error_code error;
  // A folder that already exists is not an error.
  fs::create_directories(dir, error);
  if (error) std::cerr << "ketrun-ocr: cannot create " << dir << ": " << error.message() << "\n";
  return !error;
}

// One worker per two cores (at least two workers where there are two cores):
// over a folder on a shared 15-core machine, 7 workers of 2 threads were as
// fast as 15 of 1 thread, with half the memory (bench/cli_throughput.py).
int DefaultJobs(size_t images, int cores) {
  if (images <= 1) return 1;
  // 15 cores give 7 jobs, 3 give 2, and a single core gives 1, where halving alone would give 0.
  const int jobs = std::max(std::min(2, cores), cores / 2);
  return static_cast<int>(std::min<size_t>(images, static_cast<size_t>(jobs)));
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Documents and images pass byte for byte, without line-feed translation.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  CommandLine command;
  std::string error;
  if (!ParseCommandLine(argc, argv, command, error)) {
    std::cerr << "ketrun-ocr: " << error << "\nTry ketrun-ocr --help.\n";
    return 2;
  }
  const std::string worker_path =
      command.worker_path.empty() ? DefaultWorkerPath() : command.worker_path;
  if (command.help) {
    PrintHelp(worker_path);
    return 0;
  }
  if (command.version) {
    std::cout << "ketrun-ocr " << ProgramVersion() << "\nmodels " << ModelsVersion(worker_path)
              << "\n";
    return 0;
  }

  int status = 0;
  std::vector<std::string> problems;
  const std::vector<Input> inputs = ExpandInputs(command.images, problems);
  for (const std::string& problem : problems) std::cerr << "ketrun-ocr: " << problem << "\n";
  // The images that were found are still processed, but the exit status says that something was
  // missed.
  if (!problems.empty()) status = 1;
  if (inputs.empty()) {
    std::cerr << "ketrun-ocr: no images found\n";
    return 1;
  }

  // The buffer must hold the largest image; a missing file is reported when
  // its turn comes.
  std::vector<unsigned char> standard_input;
  std::uintmax_t largest = 0;
  for (const Input& input : inputs) {
    // Standard input has no size to ask for, so it is read whole here, both to size the buffer and
    // to hand the bytes to the batch.
    if (input.path.empty()) {
      if (!ReadStandardInput(standard_input))
        std::cerr << "ketrun-ocr: cannot read standard input\n";
      largest = std::max<std::uintmax_t>(largest, standard_input.size());
      continue;
    }
    std::error_code size_error;
    const auto size = fs::file_size(input.path, size_error);
    if (!size_error) largest = std::max(largest, size);
  }
  // Must come before the cast to uint32_t below, which would cut off a larger size.
  if (largest > kMaximumBufferSize) {
    std::cerr << "ketrun-ocr: an image is larger than 2 GiB\n";
    return 1;
  }
  // Created before a worker starts, so that an unusable folder ends the run before time goes into
  // recognition.
  if (!command.output_dir.empty() && !CreateFolder(command.output_dir)) return 1;
  if (!command.draw_dir.empty() && !CreateFolder(command.draw_dir)) return 1;

  // hardware_concurrency returns 0 when the number is unknown.
  const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  BatchSettings settings;
  settings.jobs = command.jobs > 0 ? command.jobs : DefaultJobs(inputs.size(), cores);
  // A count from the command line may exceed the number of images. It is cut here because the
  // threads per worker are worked out from it: 16 jobs for 4 images on 8 cores become 4 workers
  // with 2 threads each.
  settings.jobs = std::min<int>(settings.jobs, static_cast<int>(inputs.size()));
  settings.needs = NeedsOf(command.format);
  Ketrun::WorkerOptions& worker = settings.worker;
  worker.worker_path = worker_path;
  // The language flags go before the user's own, so that an explicit model or dictionary still
  // wins.
  worker.worker_flags = LanguageFlags(command.lang, worker_path);
  worker.worker_flags.insert(worker.worker_flags.end(), command.worker_flags.begin(),
                             command.worker_flags.end());
  // Added only when the user did not set it. 15 cores and 7 jobs give 2 threads each; 4 cores and
  // 8 jobs still give 1.
  if (!SetsFlag(worker.worker_flags, "cpu_threads")) {
    // The workers share the cores.
    worker.worker_flags.insert(
        worker.worker_flags.begin(),
        "--cpu_threads=" + std::to_string(std::max(1, cores / settings.jobs)));
  }
  if (!command.draw_dir.empty()) {
    std::error_code path_error;
    // The path must not depend on the current directory, since each worker's own directory is
    // built from it and the worker runs there.
    settings.draw_dir = fs::absolute(command.draw_dir, path_error).string();
    worker.worker_path = fs::absolute(worker_path, path_error).string();
    // Has to come after the language flags are added, because a relative worker path makes those
    // relative as well.
    MakePathFlagsAbsolute(worker.worker_flags);
    // Added last, so that it comes after a --visualize among the user's own flags.
    worker.worker_flags.push_back("--visualize=true");
  }
  // A 3 MiB image still gets a buffer of 16 MiB; a 40 MiB image gets 40 MiB.
  worker.buffer_size = static_cast<uint32_t>(std::max(kMinimumBufferSize, largest));
  // With --draw, the batch puts a file of each worker's own in place of this, to filter its lines.
  worker.worker_stdout_fd = fileno(stderr);  // standard output is for the results

  const std::vector<std::string> names = UniqueOutputNames(inputs);
  // standard_input is moved and must not be used below; inputs and names are copied because the
  // loop still needs them.
  ImageBatch batch(inputs, names, std::move(standard_input), settings);
  batch.Start();

  // The progress line is shown only on a terminal, for more than one image and without --quiet, so
  // redirected error output stays free of it.
  Progress progress(stderr, !command.quiet && inputs.size() > 1 && IsTerminal(stderr),
                    inputs.size());
  const bool to_stdout = command.output_dir.empty();
  // Results printed to the terminal that shows the progress line go above it.
  const bool stdout_on_terminal = IsTerminal(stdout);
  const auto WriteOut = [&](const std::string& text) {
    if (stdout_on_terminal) {
      progress.WriteAbove(stdout, text);
    } else {
      std::fwrite(text.data(), 1, text.size(), stdout);
      // Lets a reader on a pipe have each page as soon as it is ready.
      std::fflush(stdout);
    }
  };
  const Format format = command.format;
  bool begun = false;
  int pages = 0;
  // Outcomes are taken in input order, so the output follows the command line even when a later
  // image finishes first.
  for (size_t i = 0; i < inputs.size(); ++i) {
    // Take calls this back on the main thread, so the worker threads do not touch progress.
    ImageOutcome outcome = batch.Take(i, [&](size_t done) { progress.Update(done); });
    // Looking at the first image is enough: its outcome exists only once a worker has started or
    // all threads have given up.
    if (i == 0 && !outcome.ok && !batch.any_worker_started()) {
      // No worker could start: one message says why, not one per image.
      progress.Finish();
      std::cerr << "ketrun-ocr: " << batch.start_error() << "\n";
      // Refused flags count as a command line that cannot be used, hence 2.
      return batch.flags_refused() ? 2 : 1;
    }
    // Messages are shown for successful images too, since a worker's own output lines travel with
    // them.
    for (const std::string& message : outcome.messages) progress.Message(message);
    if (!outcome.ok) {
      status = 1;
      // A failed image adds no page and takes no number: if the second of three fails, the others
      // are pages 1 and 2.
      continue;
    }
    if (to_stdout) {
      // Written with the first good page, so a run in which every image fails leaves standard
      // output empty.
      if (!begun) WriteOut(FormatBegin(format));
      begun = true;
      WriteOut(FormatPage(format, outcome.page, ++pages));
    } else {
      const fs::path file = fs::path(command.output_dir) / (names[i] + FormatExtension(format));
      // Each file is a complete output, so its one page is number 1.
      if (!WriteFile(file, FormatBegin(format) + FormatPage(format, outcome.page, 1) +
                               FormatEnd(format))) {
        progress.Message("ketrun-ocr: cannot write " + file.string());
        // A file that cannot be written does not stop the run; the remaining images still get
        // theirs.
        status = 1;
      }
    }
  }
  // Without a beginning there is nothing to close.
  if (to_stdout && begun) WriteOut(FormatEnd(format));
  progress.Finish();
  return status;
}
