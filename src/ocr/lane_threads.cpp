#include "ocr/lane_threads.h"

#include <algorithm>
#include <system_error>

namespace Ketrun {

LaneThreads::LaneThreads(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    try {
      threads_.emplace_back(&LaneThreads::Serve, this, i + 1);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones started share the work
    }
  }
}

LaneThreads::~LaneThreads() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void LaneThreads::Run(std::size_t lanes, const std::function<void(std::size_t)>& job) {
  if (lanes == 0) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = &job;
    helpers_ = std::min(lanes - 1, threads_.size());
    pending_ = helpers_;
    ++generation_;
  }
  wake_.notify_all();
  job(0);
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return pending_ == 0; });
  job_ = nullptr;
}

void LaneThreads::Serve(std::size_t lane) {
  uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
    if (stop_) return;
    seen = generation_;
    // A call needs its helpers to finish before it returns, so a thread that
    // wakes late for a call it takes part in still finds that call here.
    if (lane > helpers_) continue;
    const std::function<void(std::size_t)>* job = job_;
    lock.unlock();
    (*job)(lane);
    lock.lock();
    if (--pending_ == 0) done_.notify_one();
  }
}

}  // namespace Ketrun
