/*
 * Runs the workers on threads of their own and hands each image's outcome back to the caller.
 * Start launches the threads; each claims the next index under mutex_, lets Recognise read the
 * bytes, ask the worker and fill the page, and stores the outcome in that image's slot. Take waits
 * on changed_ until the wanted slot is filled, so the caller can go through the images in order
 * whatever order they finish in. The first worker's start decides whether the other threads start
 * theirs. Starting workers and recognising are slow and run without mutex_ held.
 */
#include "cli/image_batch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>

#include "cli/image_probe.h"
#include "platform/process.h"
#include "protocol/document_reader.h"
#include "protocol/messages.h"

namespace fs = std::filesystem;

namespace Ketrun::Cli {

namespace {

// What the worker prints each time it has drawn an image, and the file.
constexpr const char* kDrawnLine = "The detection visualized image saved in ./ocr_vis.png";
constexpr const char* kDrawingFile = "ocr_vis.png";
constexpr const char* kWorkerOutputFile = "worker-output.txt";

bool ReadFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& why) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    why = std::strerror(errno);
    return false;
  }
  bytes.clear();
  unsigned char chunk[1 << 16];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  const bool failed = std::ferror(file) != 0;
  // Saved before fclose, which may overwrite errno.
  const int error = errno;
  std::fclose(file);
  if (failed) why = std::strerror(error);
  return !failed;
}

// Moves `from` to `to`, replacing `to`.
bool MoveReplacing(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::rename(from, to, error);
  if (!error) return true;
  fs::remove(to, error);  // where rename does not replace
  fs::rename(from, to, error);
  return !error;
}

}  // namespace

ImageBatch::ImageBatch(std::vector<Input> inputs, std::vector<std::string> names,
                       std::vector<unsigned char> standard_input, BatchSettings settings)
    : inputs_(std::move(inputs)),
      names_(std::move(names)),
      standard_input_(std::move(standard_input)),
      settings_(std::move(settings)),
      outcomes_(inputs_.size()) {}

// The threads use the members, so they must end before those are destroyed. There is no way to
// cancel: unclaimed images are still worked through first.
ImageBatch::~ImageBatch() {
  for (auto& thread : threads_) thread.join();
}

void ImageBatch::Start() {
  // Keeps the count between 1 and the number of images: 8 jobs for 3 images give 3 threads, 0 jobs
  // give 1.
  const int jobs = std::max(1, std::min<int>(settings_.jobs, static_cast<int>(inputs_.size())));
  running_ = inputs_.empty() ? 0 : jobs;
  for (int slot = 0; slot < running_; ++slot)
    threads_.emplace_back(&ImageBatch::RunWorker, this, slot);
}

std::string ImageBatch::start_error() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return start_error_;
}

bool ImageBatch::flags_refused() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return flags_refused_;
}

bool ImageBatch::any_worker_started() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return any_started_;
}

// Wakes all waiters, because Take waits for one particular index and cannot tell from the wake-up
// which one was stored.
void ImageBatch::Store(size_t index, ImageOutcome outcome) {
  std::lock_guard<std::mutex> lock(mutex_);
  outcomes_[index] = std::move(outcome);
  ++finished_;
  changed_.notify_all();
}

// The caller must hold mutex_. Advancing next_ claims the images, so each one left gets exactly
// one outcome and Take can return for it.
void ImageBatch::FailUnclaimed(const std::string& why) {
  for (; next_ < inputs_.size(); ++next_) {
    ImageOutcome outcome;
    outcome.messages.push_back("ketrun-ocr: " + inputs_[next_].name + ": not recognised: " + why);
    outcomes_[next_] = std::move(outcome);
    ++finished_;
  }
  changed_.notify_all();
}

// Each index can be taken once, because its slot is emptied on the way out; a second Take of it
// would wait forever.
ImageOutcome ImageBatch::Take(size_t index, const std::function<void(size_t)>& on_progress) {
  std::unique_lock<std::mutex> lock(mutex_);
  // A value the count does not reach, so on_progress is called at least once, even while the count
  // is still 0.
  size_t reported = static_cast<size_t>(-1);
  for (;;) {
    if (finished_ != reported) {
      reported = finished_;
      // The callback runs on the caller's thread without the lock, so workers can store meanwhile.
      // The state may have changed by the time the lock is back, hence the new round instead of a
      // wait.
      lock.unlock();
      on_progress(reported);
      lock.lock();
      continue;
    }
    if (outcomes_[index]) break;
    changed_.wait(lock);
  }
  ImageOutcome outcome = std::move(*outcomes_[index]);
  outcomes_[index].reset();
  return outcome;
}

void ImageBatch::RunWorker(int slot) {
  WorkerOptions options = settings_.worker;
  fs::path work_dir;
  FILE* worker_output = nullptr;
  // How many bytes of the worker's output file have been dealt with. It outlives a replaced
  // worker, since the replacement writes to the same open file.
  long output_seen = 0;
  if (!settings_.draw_dir.empty()) {
    // Each worker draws into its own working directory: ./ocr_vis.png of
    // parallel workers must not be the same file.
    work_dir = fs::path(settings_.draw_dir) /
               (".ketrun-worker-" + std::to_string(Platform::CurrentProcessId()) + "-" +
                std::to_string(slot));
    std::error_code error;
    fs::create_directories(work_dir, error);
    options.working_directory = work_dir.string();
    // The worker announces every drawing on its standard output; those lines
    // are dropped, anything else it says is passed on.
    worker_output = std::fopen((work_dir / kWorkerOutputFile).string().c_str(), "wb");
    if (worker_output != nullptr) options.worker_stdout_fd = fileno(worker_output);
  }
  const auto forward_output = [&](ImageOutcome* outcome) {
    if (worker_output == nullptr) return;
    std::ifstream in(work_dir / kWorkerOutputFile, std::ios::binary);
    in.seekg(output_seen);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Whole lines only; a line still being written is read next time.
    size_t start = 0;
    // With "a\nbc" in the file, "a" is handled and start becomes 2; output_seen grows by 2, and
    // "bc" is read again once its line feed has arrived.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = text.substr(start, end - start);
      if (line != kDrawnLine && outcome != nullptr) outcome->messages.push_back(line);
    }
    output_seen += static_cast<long>(start);
  };

  if (slot > 0) {
    // The first worker starts alone, so that flags the worker refuses are
    // reported once and not once per worker.
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return first_start_decided_; });
  }
  std::unique_ptr<WorkerClient> worker;
  std::string last_error;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The second condition stops the threads that waited when the first worker failed to start.
      // They leave without trying, and the last thread to end reports the images.
      if (next_ >= inputs_.size() || (first_start_decided_ && !any_started_)) break;
    }
    if (!worker) {
      worker = std::make_unique<WorkerClient>(options);
      const bool started = worker->Start();
      std::lock_guard<std::mutex> lock(mutex_);
      if (started) {
        any_started_ = true;
      } else if (!any_started_ && start_error_.empty()) {
        // Kept only from a failure before any worker has started; later failures go into
        // last_error of their own thread.
        start_error_ = worker->error();
        flags_refused_ = worker->status_code() == 0 && worker->WaitForExit(0) == 1;
      }
      // Set on success and on failure alike, or the waiting threads would never wake.
      first_start_decided_ = true;
      changed_.notify_all();
      if (!started) {
        last_error = "no worker could be started: " + worker->error();
        worker.reset();
        // Ends this thread alone. If other threads still have workers, they take over the images
        // that are left.
        break;
      }
    }
    size_t index;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Checked again because other threads may have claimed the last images while this one was
      // starting its worker.
      if (next_ >= inputs_.size()) break;
      // Reading and advancing next_ under one lock gives each image to a single thread.
      index = next_++;
    }
    bool replace_worker = false;
    ImageOutcome outcome = Recognise(*worker, index, replace_worker, work_dir.string());
    // Ended before the output is read, so that what it wrote up to its end goes with the image it
    // was working on.
    if (replace_worker) worker.reset();  // ends it if it still runs
    forward_output(&outcome);
    Store(index, std::move(outcome));
  }
  // The worker ends first, then the file is closed, then the directory is removed; Windows refuses
  // to delete a file that is open or a directory that a process is running in.
  worker.reset();
  forward_output(nullptr);
  if (worker_output != nullptr) std::fclose(worker_output);
  if (!work_dir.empty()) {
    std::error_code error;
    fs::remove_all(work_dir, error);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // The last thread to leave fails what nobody claimed; if all images were claimed this does
  // nothing. last_error is empty in a thread that ended without a failed start, and start_error_
  // then gives the reason.
  if (--running_ == 0) FailUnclaimed(last_error.empty() ? start_error_ : last_error);
}

ImageOutcome ImageBatch::Recognise(WorkerClient& worker, size_t index, bool& replace_worker,
                                   const std::string& work_dir) {
  const Input& input = inputs_[index];
  ImageOutcome outcome;
  outcome.page.image = input.name;
  const std::string label = "ketrun-ocr: " + input.name + ": ";
  const fs::path drawing = work_dir.empty() ? fs::path() : fs::path(work_dir) / kDrawingFile;
  // Leaves ok false and moves outcome out, so it must be followed by a return. It removes the
  // drawing because the next image of this worker uses the same file name and could otherwise be
  // given this one.
  const auto fail = [&](const std::string& why) {
    outcome.messages.push_back(label + why);
    std::error_code error;
    if (!drawing.empty()) fs::remove(drawing, error);
    return std::move(outcome);
  };

  std::vector<unsigned char> bytes;
  std::string why;
  if (input.path.empty()) {
    bytes = standard_input_;
  } else if (!ReadFile(input.path, bytes, why)) {
    return fail("cannot read it: " + why);
  }
  if (bytes.empty()) return fail("it is empty, not an image");
  // Checked before the request, so an oversized image costs neither the worker nor its place in
  // the queue.
  if (bytes.size() > worker.buffer_size()) return fail("it is larger than the shared buffer");

  std::string document;
  switch (worker.Request(bytes, document)) {
    case RequestOutcome::kDocument: break;
    case RequestOutcome::kDidNotFit:
      // A valid answer: the worker serves the next image.
      return fail("its result document did not fit the shared buffer");
    case RequestOutcome::kNotSent: return fail(worker.error());
    case RequestOutcome::kWorkerLost:
      replace_worker = true;
      return fail(worker.error() + "; a new worker takes over");
  }
  ResultDocument result;
  if (!ReadResultDocument(document, result, why)) {
    return fail("the worker's result document cannot be read: " + why);
  }
  outcome.page.error_code = result.error_code;
  outcome.page.error_message = std::move(result.error_message);
  outcome.page.lines = std::move(result.lines);
  outcome.page.document = document;
  // An empty result can mean a page without text or bytes that are no image at all; decoding them
  // here tells the two apart.
  if (outcome.page.error_code == kResultEmpty && !Decodes(bytes))
    return fail("not an image that can be decoded");
  // A page without text counts as a success and goes out with no lines.
  if (outcome.page.error_code != kResultOk && outcome.page.error_code != kResultEmpty) {
    return fail("recognition failed (errorCode " + std::to_string(outcome.page.error_code) +
                "): " + outcome.page.error_message);
  }
  if (!DescribeImage(bytes, settings_.needs, outcome.page))
    return fail("not an image that can be decoded");
  if (!drawing.empty()) {
    std::error_code error;
    // A missing drawing is not an error, but one that cannot be moved fails the image.
    if (fs::exists(drawing, error) &&
        !MoveReplacing(drawing, fs::path(settings_.draw_dir) / (names_[index] + ".png"))) {
      return fail("cannot move its drawing to " + settings_.draw_dir);
    }
  }
  // Set last, so that each earlier return leaves the image failed.
  outcome.ok = true;
  return outcome;
}

}  // namespace Ketrun::Cli
