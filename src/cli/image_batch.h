#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/formats.h"
#include "cli/inputs.h"
#include "cli/page.h"
#include "client/worker_client.h"

namespace Ketrun::Cli {

struct BatchSettings {
  WorkerOptions worker;  // for every worker (working_directory is set per worker)
  int jobs = 1;          // workers in parallel
  FormatNeeds needs;     // what the output format needs of each image
  // When not empty: the workers draw (--visualize is among the worker flags)
  // and each drawing is moved to <draw_dir>/<output name>.png.
  std::string draw_dir;
};

// What became of one image.
struct ImageOutcome {
  bool ok = false;
  std::vector<std::string> messages;  // for standard error, each naming the image
  Page page;                          // when ok
};

// Recognises a list of images with `jobs` workers in parallel, each worker
// on a thread of its own taking the next image in order. A worker that ends or
// hangs during a request is ended and replaced; that image is reported as
// failed. An image whose result document did not fit the shared buffer fails
// too, but its worker goes on. When no worker can be started, every image
// left fails.
class ImageBatch {
 public:
  // `names` are the output names of the inputs (UniqueOutputNames);
  // `standard_input` holds the bytes read from "-", if it is among the inputs.
  ImageBatch(std::vector<Input> inputs, std::vector<std::string> names,
             std::vector<unsigned char> standard_input, BatchSettings settings);
  ~ImageBatch();  // waits for the threads
  ImageBatch(const ImageBatch&) = delete;
  ImageBatch& operator=(const ImageBatch&) = delete;

  void Start();

  // Waits for the outcome of image `index` and hands it over; `on_progress`
  // is called with the number of finished images whenever it grows meanwhile.
  ImageOutcome Take(size_t index, const std::function<void(size_t)>& on_progress);

  // After every image failed: why the first worker did not start, and
  // whether it refused its flags (it ended with status 1 before linking).
  std::string start_error() const;
  bool flags_refused() const;
  bool any_worker_started() const;

 private:
  void RunWorker(int slot);
  ImageOutcome Recognise(WorkerClient& worker, size_t index, bool& replace_worker,
                         const std::string& work_dir);
  void Store(size_t index, ImageOutcome outcome);
  void FailUnclaimed(const std::string& why);

  const std::vector<Input> inputs_;
  const std::vector<std::string> names_;
  const std::vector<unsigned char> standard_input_;
  const BatchSettings settings_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::optional<ImageOutcome>> outcomes_;
  size_t next_ = 0;  // next image to claim
  size_t finished_ = 0;
  int running_ = 0;  // threads still serving
  bool first_start_decided_ = false;
  bool any_started_ = false;
  bool flags_refused_ = false;
  std::string start_error_;
  std::vector<std::thread> threads_;
};

}  // namespace Ketrun::Cli
