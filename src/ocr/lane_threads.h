#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Ketrun {

// Threads that stay up from one call to the next, each running one share of
// a job per call beside the calling thread: the extra lanes of a LineReader.
// A new thread per image costs memory for good: with ONNX Runtime the worker
// grew by about 1.5 KB for every new thread that had run a model (measured
// with ketrun-soak; flat with these threads).
class LaneThreads {
 public:
  // Starts up to `count` threads; fewer when the system gives no more.
  explicit LaneThreads(std::size_t count);
  // Stops and joins the threads (no Run may be in progress).
  ~LaneThreads();
  LaneThreads(const LaneThreads&) = delete;
  LaneThreads& operator=(const LaneThreads&) = delete;

  // The threads started.
  std::size_t size() const { return threads_.size(); }

  // Runs job(0) on the calling thread and job(1) ... job(k) on k of the
  // threads, k = min(lanes - 1, size()), and returns when every one has
  // returned. `job` must not throw. Calls from several threads at once are
  // not allowed.
  void Run(std::size_t lanes, const std::function<void(std::size_t)>& job);

 private:
  void Serve(std::size_t lane);

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(std::size_t)>* job_ = nullptr;
  std::size_t helpers_ = 0;  // threads taking part in the current call
  std::size_t pending_ = 0;  // of those, the ones not finished
  uint64_t generation_ = 0;  // counts the calls
  bool stop_ = false;
};

}  // namespace Ketrun
