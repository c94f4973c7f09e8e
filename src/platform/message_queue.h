#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/process.h"

// Thread message queues addressed by thread id, thread timers and the quit
// message. A thread's queue exists once the thread has opened it with
// OpenThreadQueue (or called any receiving function below); messages posted
// to a thread without a queue are lost and the post fails. Only processes of
// the same user can post.
namespace Ketrun::Platform {

using TimerId = std::uintptr_t;
using TimerProc = void (*)(TimerId timer, uint32_t tick_ms);

struct Message {
  uint32_t number = 0;
  uint64_t wparam = 0;
  int64_t lparam = 0;
  // Process that posted the message, as verified by the system. For timer
  // messages, the current process. Where the system does not tell the sender
  // of a thread message (Windows: see MessageSendersVerified), the current
  // process: the message was delivered to this process's queue, and that is
  // all that is known of it.
  int32_t sender_pid = 0;
  // Set on timer messages: the procedure DispatchMessage calls.
  TimerProc timer_proc = nullptr;
  TimerId timer_id = 0;
};

constexpr uint32_t kTimerMessage = 0x0113;

// True when sender_pid names the process that posted a message (Linux: the
// kernel's credentials of the datagram). False on Windows, where a thread
// message carries no sender and any process of the same desktop session and
// of no lower integrity level can post to any thread.
bool MessageSendersVerified();

// A hold on the calling thread's queue. Move-only, and tied to the thread
// that opened it: destroy it on that thread (destroyed on another, it lets go
// of nothing). A thread's holds share its one queue. On Linux the queue is
// closed, with its timers, and its name freed when the last hold goes (and at
// the thread's end): posts to the thread fail from then on, until a queue is
// made again.
// Windows keeps a thread's queue until the thread ends; letting go of the
// last hold changes nothing there. An empty hold (default-made, moved from,
// or a failed open) holds nothing.
class [[nodiscard]] ThreadQueue {
 public:
  ThreadQueue() = default;
  ~ThreadQueue() { Release(thread_id_); }
  ThreadQueue(ThreadQueue&& other) noexcept : thread_id_(std::exchange(other.thread_id_, 0)) {}
  ThreadQueue& operator=(ThreadQueue&& other) noexcept {
    if (this != &other) {
      Release(thread_id_);
      thread_id_ = std::exchange(other.thread_id_, 0);
    }
    return *this;
  }
  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;

  explicit operator bool() const { return thread_id_ != 0; }

 private:
  explicit ThreadQueue(int32_t thread_id) : thread_id_(thread_id) {}
  // Lets go of one hold of thread `thread_id`'s queue when that is the
  // calling thread; nothing for 0.
  static void Release(int32_t thread_id);
  friend ThreadQueue OpenThreadQueue();

  int32_t thread_id_ = 0;  // the thread whose queue is held
};

// Creates the calling thread's queue if it has none, and holds it. Empty when
// it cannot; QueueProblem then says why (Linux: the user's queue directory is
// unusable, or the queue's name is taken by another user or by a live queue).
ThreadQueue OpenThreadQueue();
std::string QueueProblem();

// Longest time a post waits for room in a full queue.
constexpr int kPostWaitMs = 1500;

// Posts a message to thread `thread_id` of any process of the same user.
// False when the thread has no queue (the message is then lost). On Linux a
// post to a full queue waits until there is room, re-checking every 100 ms
// that the receiving queue still exists, for at most kPostWaitMs; meanwhile
// the calling thread's own incoming messages are kept for its next waits, so
// that two threads posting to each other cannot block each other. On Windows
// a queue holds 10,000 messages and a post beyond that fails at once.
bool PostThreadMessage(int32_t thread_id, uint32_t number, uint64_t wparam, int64_t lparam);

// Takes the calling thread's next message, waiting as long as needed. Returns
// false when the quit message was taken (its exit code in `message.wparam`).
// A due timer is delivered as a kTimerMessage; a timer never has more than
// one tick waiting.
bool GetMessage(Message& message);

enum class WaitResult { kMessage, kTimeout, kProcessEnded, kQuit };

// Host side: like GetMessage, but gives up after `timeout_ms` and returns at
// once when `watched` (if not empty) ends.
WaitResult WaitForMessage(Message& message, int timeout_ms, const ProcessHandle& watched = {});

// Runs the procedure of a timer message; other messages have no procedure.
void DispatchMessage(const Message& message);

// A timer of the calling thread. Move-only, and tied to the thread that set
// it: destroy it on that thread. Killed when its owner is destroyed or
// assigned another, also from inside its own procedure; a tick taken before
// then runs nothing. An empty timer (default-made, moved from, or a failed
// set) never ticks.
class [[nodiscard]] Timer {
 public:
  Timer() = default;
  ~Timer() { Kill(id_); }
  Timer(Timer&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  Timer& operator=(Timer&& other) noexcept {
    if (this != &other) {
      Kill(id_);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  explicit operator bool() const { return id_ != 0; }
  // The id its messages carry in Message::timer_id; 0 when empty.
  TimerId id() const { return id_; }

 private:
  explicit Timer(TimerId id) : id_(id) {}
  static void Kill(TimerId id);  // nothing for 0
  friend Timer SetTimer(uint32_t period_ms, TimerProc proc);

  TimerId id_ = 0;
};

// Starts a timer of the calling thread that ticks every `period_ms` while the
// thread waits in GetMessage or WaitForMessage. Empty on failure.
Timer SetTimer(uint32_t period_ms, TimerProc proc);

// Makes the calling thread's next GetMessage return false.
void PostQuitMessage(int exit_code);

}  // namespace Ketrun::Platform
