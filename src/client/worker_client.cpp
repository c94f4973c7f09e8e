/*
 * Runs one worker process and exchanges images and result documents with it. The bytes travel
 * through a shared buffer, while thread messages tell when they are there and how long they are.
 * Start creates the queue and the buffer, spawns the worker and awaits its status; then Request
 * writes an image, posts its size, awaits the result message and copies the document out of the
 * same buffer. Both must run on the same thread, because the worker is given that thread's id to
 * post its replies to.
 */
#include "client/worker_client.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>

#include "platform/executable.h"
#include "platform/message_queue.h"
#include "protocol/document_reader.h"
#include "protocol/messages.h"

namespace Ketrun {

namespace {

// How long a refused post waits for the worker's end before it is reported
// as refused (a live worker whose queue is gone).
constexpr int kEndAfterRefusedPostMs = 1000;

// The process id keeps hosts apart, and 64 random bits keep clients within one process apart.
std::string UniqueBufferName() {
  std::random_device random;
  const auto token = (static_cast<uint64_t>(random()) << 32) ^ random();
  return "ketrun-" + std::to_string(Platform::CurrentProcessId()) + "-" + std::to_string(token);
}

std::string StatusCodeMeaning(int64_t code) {
  switch (code) {
    case kStatusHostProcessNotOpened: return "the worker could not open the host process";
    case kStatusMappingNotOpened: return "the worker could not open the shared buffer";
    case kStatusViewNotMapped: return "the worker could not map the shared buffer";
    default: return "unknown status code";
  }
}

}  // namespace

WorkerClient::WorkerClient(WorkerOptions options) : options_(std::move(options)) {
  if (options_.worker_path.empty()) {
#ifdef _WIN32
    options_.worker_path = Platform::ExecutableDirectory() + "ketrun-worker.exe";
#else
    options_.worker_path = Platform::ExecutableDirectory() + "ketrun-worker";
#endif
  }
}

WorkerClient::~WorkerClient() {
  // Once an exit has been collected, the id may belong to another process, so only a worker whose
  // exit has not been collected is killed.
  if (worker_pid_ > 0 && exit_code_ < 0) {
    Platform::KillChild(worker_pid_);
    Platform::WaitForChild(worker_pid_, -1);
  }
  // A name is still set here only when Start() returned before removing it, as when mapping the
  // view fails.
  if (!buffer_name_.empty()) Platform::RemoveSharedMappingName(buffer_name_);
}

bool WorkerClient::Fail(const std::string& message) {
  error_ = message;
  return false;
}

std::string WorkerClient::EndedMessage() {
  const int code = WaitForExit(1000);
  return "the worker ended unexpectedly (exit status " + std::to_string(code) + ")";
}

bool WorkerClient::Start() {
  if (options_.buffer_size == 0 || options_.buffer_size > 0x7FFFFFFFu) {
    return Fail("the shared buffer size must be between 1 and 2^31 - 1 bytes");
  }
  queue_ = Platform::OpenThreadQueue();
  if (!queue_) {
    return Fail("cannot create this thread's message queue: " + Platform::QueueProblem());
  }

  buffer_name_ = UniqueBufferName();
  mapping_ = Platform::CreateSharedMapping(buffer_name_, options_.buffer_size);
  if (!mapping_) {
    // Cleared so that the destructor does not remove a mapping name this client failed to create.
    buffer_name_.clear();
    return Fail("cannot create the shared buffer");
  }
  view_ = Platform::MapSharedView(mapping_, options_.buffer_size);
  if (!view_) return Fail("cannot map the shared buffer");

  std::vector<std::string> args = {
      "--host_process_id=" + std::to_string(Platform::CurrentProcessId()),
      "--host_thread_id=" + std::to_string(Platform::CurrentThreadId()),
      "--shared_buffer_name=" + buffer_name_,
      "--shared_buffer_size=" + std::to_string(options_.buffer_size)};
  args.insert(args.end(), options_.worker_flags.begin(), options_.worker_flags.end());

  // The queue of this thread exists already: the worker's first post cannot
  // be lost.
  worker_pid_ = Platform::SpawnProcess(options_.worker_path, args, options_.worker_stdout_fd,
                                       &worker_tid_, options_.working_directory);
  if (worker_pid_ <= 0) return Fail("cannot start the worker " + options_.worker_path);
  // Await passes this handle to each wait, so that the worker's end is noticed before the timeout.
  worker_ = Platform::OpenProcessForWait(worker_pid_);

  const WorkerReply status = Await(OcrStatusMessage, options_.start_timeout_ms);
  // The worker has opened the buffer (or given up); its name is no longer needed.
  Platform::RemoveSharedMappingName(buffer_name_);
  buffer_name_.clear();
  if (status.kind == WorkerReply::Kind::kTimeout) return Fail("the worker sent no status in time");
  if (status.kind == WorkerReply::Kind::kWorkerEnded) return Fail(EndedMessage());

  status_code_ = status.lparam;
  status_engine_ = status.wparam;
  // lparam carries either a document length or a status code. With a buffer of 1000 bytes, 300
  // means a document of 300 bytes, while zero, a negative value or 1001 goes on to the code checks
  // below.
  if (status.lparam > 0 && static_cast<uint64_t>(status.lparam) <= options_.buffer_size) {
    status_document_ = Read(static_cast<size_t>(status.lparam));
    StatusDocument fields;
    std::string why;
    if (!ReadStatusDocument(status_document_, fields, why)) {
      return Fail("the worker's status document cannot be read: " + why);
    }
    // Requests are posted to the thread the worker names itself. When the status document did not
    // fit, the id from SpawnProcess stays in use.
    worker_tid_ = fields.tid;
    if (fields.error_code != kStatusReady)
      return Fail("the worker failed to start: " + status_document_);
    return true;
  }
  if (status.lparam == kStatusDocumentTooLarge)
    return true;  // linked, but the status document did not fit
  return Fail("the worker failed to start: " + StatusCodeMeaning(status.lparam) + " (" +
              std::to_string(status.lparam) + ")");
}

// document is changed only when the outcome is kDocument. A timeout counts as a lost worker,
// because Await could not tell a late result from the answer to the next request.
RequestOutcome WorkerClient::Request(const std::vector<unsigned char>& image,
                                     std::string& document) {
  const auto lost = [this](const std::string& why) {
    Fail(why);
    return RequestOutcome::kWorkerLost;
  };
  if (!view_ || worker_pid_ <= 0) return lost("the worker is not running");
  // Checked before Write(), which would silently cut the image to the view's size.
  if (image.size() > options_.buffer_size) {
    Fail("the image (" + std::to_string(image.size()) + " bytes) is larger than the shared buffer");
    return RequestOutcome::kNotSent;
  }
  Write(image.data(), image.size());
  // The post must follow the write, as it tells the worker that the bytes are ready and how many
  // there are.
  if (!Post(OcrRequestMessage, image.size())) {
    // A worker that has just died refuses posts before its end is seen.
    if (WaitForExit(kEndAfterRefusedPostMs) >= 0) return lost(EndedMessage());
    return lost("cannot post the request to the worker");
  }
  const WorkerReply reply = Await(OcrResultMessage, options_.request_timeout_ms);
  if (reply.kind == WorkerReply::Kind::kTimeout) return lost("the worker sent no result in time");
  if (reply.kind == WorkerReply::Kind::kWorkerEnded) return lost(EndedMessage());
  // Tested before the range check so that this marker is not taken for a length.
  if (reply.lparam == kResultDocumentDidNotFit) {
    Fail("the result document did not fit the shared buffer");
    return RequestOutcome::kDidNotFit;
  }
  if (reply.lparam < 0 || static_cast<uint64_t>(reply.lparam) > options_.buffer_size) {
    return lost("the worker answered with an impossible document length (" +
                std::to_string(reply.lparam) + ")");
  }
  document = Read(static_cast<size_t>(reply.lparam));
  return RequestOutcome::kDocument;
}

bool WorkerClient::Recognize(const std::vector<unsigned char>& image, std::string& document) {
  return Request(image, document) == RequestOutcome::kDocument;
}

bool WorkerClient::Post(uint32_t number, uint64_t wparam) {
  return Platform::PostThreadMessage(worker_tid_, number, wparam, 0);
}

WorkerReply WorkerClient::Await(uint32_t number, int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  // The deadline is fixed once, so skipped messages do not extend it: with 1000 ms and a foreign
  // message after 400, the next wait gets 600. A deadline already past gives a wait of 0, so a
  // negative timeout does not mean waiting forever.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  Platform::Message message;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    switch (Platform::WaitForMessage(message, std::max<int>(0, static_cast<int>(left.count())),
                                     worker_)) {
      case Platform::WaitResult::kMessage:
        // Only the worker's own messages of the awaited kind count (where the
        // system tells who posted a message).
        if (Platform::MessageSendersVerified() && message.sender_pid != worker_pid_) continue;
        if (message.number != number) continue;
        return WorkerReply{WorkerReply::Kind::kMessage, message.wparam, message.lparam};
      case Platform::WaitResult::kProcessEnded: return WorkerReply{WorkerReply::Kind::kWorkerEnded};
      case Platform::WaitResult::kTimeout:
      case Platform::WaitResult::kQuit: return WorkerReply{WorkerReply::Kind::kTimeout};
    }
  }
}

void WorkerClient::Write(const void* bytes, std::size_t length) {
  // An empty vector's data() may be null, which memcpy must never be given.
  if (view_ && bytes != nullptr && length > 0) {
    std::memcpy(view_.data(), bytes, std::min(length, view_.size()));
  }
}

std::string WorkerClient::Read(std::size_t length) const {
  if (!view_) return {};
  // Copies the bytes, so the returned string is unaffected by the next write to the buffer.
  return std::string(reinterpret_cast<const char*>(view_.data()), std::min(length, view_.size()));
}

int WorkerClient::WaitForExit(int timeout_ms) {
  // A child's status can be collected only once, so the first one is kept and returned from then
  // on. A negative result means that no status is known yet.
  if (exit_code_ >= 0 || worker_pid_ <= 0) return exit_code_;
  exit_code_ = Platform::WaitForChild(worker_pid_, timeout_ms);
  return exit_code_;
}

}  // namespace Ketrun
