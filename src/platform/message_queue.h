#pragma once

#include <cstdint>
#include <string>

#include "platform/process.h"

// Thread message queues addressed by thread id, thread timers and the quit
// message. A thread's queue exists once the thread has called CreateThreadQueue
// (or any receiving function below); messages posted to a thread without a
// queue are lost and the post fails. Only processes of the same user can post.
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

// Creates the calling thread's queue if it has none. False when it cannot;
// QueueProblem then says why (Linux: the user's queue directory is unusable,
// or the queue's name is taken by another user or by a live queue).
bool CreateThreadQueue();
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
// once when `watched` (if not kNoProcess) ends.
WaitResult WaitForMessage(Message& message, int timeout_ms, ProcessHandle watched);

// Runs the procedure of a timer message; other messages have no procedure.
void DispatchMessage(const Message& message);

// Starts a timer of the calling thread that ticks every `period_ms` while the
// thread waits in GetMessage. Returns its id, or 0 on failure.
TimerId SetTimer(uint32_t period_ms, TimerProc proc);
void KillTimer(TimerId timer);

// Makes the calling thread's next GetMessage return false.
void PostQuitMessage(int exit_code);

}  // namespace Ketrun::Platform
