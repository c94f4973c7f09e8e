#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/message_queue.h"
#include "platform/process.h"
#include "platform/shared_memory.h"

namespace Ketrun {

struct WorkerOptions {
  // The worker executable; empty: "ketrun-worker" next to the running program.
  std::string worker_path;
  // Flags passed to the worker after the host flags (so they win over them).
  std::vector<std::string> worker_flags;
  // Size of the shared buffer; every image and document must fit in it.
  uint32_t buffer_size = 16u << 20;
  int start_timeout_ms = 10000;
  int request_timeout_ms = 120000;
  // Where the worker's standard output goes; -1 keeps the host's own.
  int worker_stdout_fd = -1;
  // The worker's working directory (where it writes ./ocr_vis.png); empty:
  // the host's own.
  std::string working_directory;
};

// What came back from the worker for one posted message.
struct WorkerReply {
  enum class Kind { kMessage, kTimeout, kWorkerEnded } kind = Kind::kTimeout;
  uint64_t wparam = 0;
  int64_t lparam = 0;
};

// What became of one request.
enum class RequestOutcome {
  kDocument,    // the result document was read
  kDidNotFit,   // the worker answered that its document did not fit the shared
                // buffer; it still serves
  kNotSent,     // the image is larger than the shared buffer; nothing was posted
  kWorkerLost,  // the worker ended, hung, refused the request or broke the
                // protocol; it cannot serve again
};

// The host side of the worker protocol: owns one worker process and its
// shared buffer. Use it from one thread only, the one that created it (the
// worker posts its replies to that thread), and keep one client per thread.
class WorkerClient {
 public:
  explicit WorkerClient(WorkerOptions options);
  ~WorkerClient();  // ends the worker if it still runs
  WorkerClient(const WorkerClient&) = delete;
  WorkerClient& operator=(const WorkerClient&) = delete;

  // Creates the buffer, starts the worker and waits for its status message.
  // True when the worker reported itself linked (a status document that did
  // not fit the buffer counts as linked).
  bool Start();

  // Sends one encoded image and waits for its result document, which is
  // stored in `document` only with kDocument; otherwise error() says why.
  RequestOutcome Request(const std::vector<unsigned char>& image, std::string& document);
  // Request, true for kDocument.
  bool Recognize(const std::vector<unsigned char>& image, std::string& document);

  // Lower level: post a message to the worker's thread, wait for a message of
  // `number` from the worker, and read or write the shared buffer.
  bool Post(uint32_t number, uint64_t wparam);
  WorkerReply Await(uint32_t number, int timeout_ms);
  void Write(const void* bytes, std::size_t length);
  std::string Read(std::size_t length) const;

  // Waits for the worker to end; its exit code, or -1 if it still runs.
  int WaitForExit(int timeout_ms);

  const std::string& error() const { return error_; }
  int32_t worker_pid() const { return worker_pid_; }
  int32_t worker_thread_id() const { return worker_tid_; }
  int64_t status_code() const { return status_code_; }       // lParam of the status message
  uint64_t status_engine() const { return status_engine_; }  // wParam of the status message
  const std::string& status_document() const { return status_document_; }
  uint32_t buffer_size() const { return options_.buffer_size; }
  const Platform::SharedMapping& mapping() const { return mapping_; }  // the shared buffer

 private:
  bool Fail(const std::string& message);
  std::string EndedMessage();

  WorkerOptions options_;
  std::string buffer_name_;
  Platform::ThreadQueue queue_;  // this thread's, where the worker posts
  Platform::SharedMapping mapping_;
  Platform::SharedView view_;
  int32_t worker_pid_ = -1;
  int32_t worker_tid_ = -1;
  Platform::ProcessHandle worker_;
  int exit_code_ = -1;
  int64_t status_code_ = 0;
  uint64_t status_engine_ = 0;
  std::string status_document_;
  std::string error_;
};

}  // namespace Ketrun
