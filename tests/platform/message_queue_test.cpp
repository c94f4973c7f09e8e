// The contract of platform/message_queue.h.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include "host_harness.h"
#include "platform/message_queue.h"
#include "platform/process.h"
#include "platform_harness.h"

namespace Ketrun::Platform {
namespace {

using Testing::AwaitMessage;
using Testing::ChildPath;
using Testing::NothingArrives;

TEST(MessageQueue, MessagesArriveWhole) {
  // The hold must last for the whole test: a post to a thread that has no queue fails.
  const ThreadQueue queue = OpenThreadQueue();
  ASSERT_TRUE(queue) << QueueProblem();
  // Both values fill 64 bits: the first is -7 as a signed number, the second is negative. Cutting
  // either to 32 bits or losing the sign would show below.
  ASSERT_TRUE(PostThreadMessage(CurrentThreadId(), 2045, 0xFFFFFFFFFFFFFFF9ull, -4));
  Message message;
  ASSERT_EQ(WaitForMessage(message, 1000), WaitResult::kMessage);
  EXPECT_EQ(message.number, 2045u);
  EXPECT_EQ(message.wparam, 0xFFFFFFFFFFFFFFF9ull);
  EXPECT_EQ(message.lparam, -4);
  EXPECT_EQ(message.sender_pid, CurrentProcessId());
}

TEST(MessageQueue, MessagesFromAnotherProcessArriveWholeFromItsMainThread) {
  const ThreadQueue queue = OpenThreadQueue();  // before the child posts
  ASSERT_TRUE(queue) << QueueProblem();
  int32_t main_thread = 0;
  const int32_t child =
      SpawnProcess(ChildPath(), {"post", std::to_string(CurrentThreadId())}, -1, &main_thread);
  ASSERT_GT(child, 0);
  // The child has ended before the first message is read, so its messages must outlive it in the
  // queue.
  EXPECT_EQ(WaitForChild(child, 10000), 0) << "both posts went out";

  Message message;
  ASSERT_TRUE(AwaitMessage(7001, 2000, message));
  // The child reports its own thread and process ids in message 7001, which checks the thread id
  // SpawnProcess handed back.
  EXPECT_EQ(message.wparam, static_cast<uint64_t>(main_thread));
  EXPECT_EQ(message.lparam, child);
#ifdef _WIN32
  // Windows numbers threads and processes apart, while on Linux the main thread's id is the
  // process id.
  EXPECT_NE(main_thread, child);
#else
  EXPECT_EQ(main_thread, child);
#endif
  // Where the system does not tell who posted, the receiving process is named.
  EXPECT_EQ(message.sender_pid, MessageSendersVerified() ? child : CurrentProcessId());
  ASSERT_TRUE(AwaitMessage(7002, 2000, message));
  EXPECT_EQ(message.wparam, 0xFFFFFFFFFFFFFFF9ull);
  EXPECT_EQ(message.lparam, -4);
}

TEST(MessageQueue, PostingToAThreadWithoutAQueueFails) {
  // Zero stands for "not started yet"; the loop below waits until the thread has stored its id.
  std::atomic<int32_t> tid{0};
  std::atomic<bool> done{false};
  std::thread quiet([&] {
    tid = CurrentThreadId();
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (tid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The thread is still running here, as done is false, so the refusal comes from the missing
  // queue and not from a thread that has ended.
  EXPECT_FALSE(PostThreadMessage(tid, 2025, 1, 0));
  EXPECT_FALSE(PostThreadMessage(0, 2025, 1, 0));
  // The checks above are EXPECT and not ASSERT, so control gets here even when they fail. Leaving
  // the test with the thread unjoined would terminate the process.
  done = true;
  quiet.join();
}

TEST(MessageQueue, HoldsOfOneThreadShareItsQueue) {
  ThreadQueue first = OpenThreadQueue();
  ThreadQueue second = OpenThreadQueue();
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  ThreadQueue moved = std::move(first);
  EXPECT_FALSE(first);
  EXPECT_TRUE(moved);
  moved = ThreadQueue();  // one hold goes, the other keeps the queue
  ASSERT_TRUE(PostThreadMessage(CurrentThreadId(), 2046, 1, 2));
  Message message;
  ASSERT_TRUE(AwaitMessage(2046, 1000, message));

  // A hold destroyed on another thread lets go of nothing.
  std::thread([held = OpenThreadQueue()]() mutable { held = ThreadQueue(); }).join();
  EXPECT_TRUE(PostThreadMessage(CurrentThreadId(), 2046, 3, 4));
  EXPECT_TRUE(AwaitMessage(2046, 1000, message));
}

// Shared by the timer tests below, so each sets it to zero first.
int ticks = 0;
void CountTick(TimerId, uint32_t) { ++ticks; }
// Adds 100 where a real tick adds 1, so a wrong call can be told from a tick in the count.
void NotATimer(TimerId, uint32_t) { ticks += 100; }

TEST(MessageQueue, TimerTicksOnlyInsideTheLoopAndDoesNotPileUp) {
  ticks = 0;
  Timer timer = SetTimer(50, CountTick);
  ASSERT_TRUE(timer);
  ASSERT_NE(timer.id(), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // "busy": eight periods pass
  // The timer's procedure runs from DispatchMessage, not while the thread sleeps.
  EXPECT_EQ(ticks, 0);

  Message message;
  ASSERT_TRUE(AwaitMessage(kTimerMessage, 1000, message));
  EXPECT_EQ(message.timer_id, timer.id());
  DispatchMessage(message);
  EXPECT_EQ(ticks, 1);
  // The missed periods are not made up: the next tick is about a period away.
  const auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(AwaitMessage(kTimerMessage, 1000, message));
  // Had the missed periods been queued, the next tick would come at once. Half of the 50 ms period
  // is asked for, which leaves room for a tick that comes early against this clock.
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(25));

  // Assigning an empty Timer kills the running one; message still carries the old id.
  timer = Timer();
  DispatchMessage(message);  // a tick taken before the kill runs nothing
  EXPECT_EQ(ticks, 1);
  // 200 ms is four periods, enough for a timer still alive to show itself.
  EXPECT_TRUE(NothingArrives(200));
}

TEST(MessageQueue, AMovedTimerTicksForItsNewOwnerOnly) {
  ticks = 0;
  Timer first = SetTimer(20, CountTick);
  ASSERT_TRUE(first);
  // Taken before the move, after which first.id() is 0.
  const TimerId id = first.id();
  Timer second = std::move(first);
  EXPECT_FALSE(first);
  EXPECT_EQ(first.id(), 0u);
  EXPECT_EQ(second.id(), id);
  first = Timer();  // releasing the moved-from timer kills nothing
  Message message;
  ASSERT_TRUE(AwaitMessage(kTimerMessage, 1000, message));
  EXPECT_EQ(message.timer_id, id);
  DispatchMessage(message);
  EXPECT_EQ(ticks, 1);
  // The id now belongs to second, so this release is the one that stops the ticks.
  second = Timer();
  EXPECT_TRUE(NothingArrives(100));
}

// At namespace scope because the procedure's parameters carry no Timer, and it has to release its
// own.
Timer self_killing;
void KillItself(TimerId, uint32_t) {
  ++ticks;
  // Runs while DispatchMessage is still calling this procedure, so the dispatcher must cope with
  // the timer going away during the call.
  self_killing = Timer();
}

TEST(MessageQueue, ATimerCanBeKilledFromItsOwnProcedure) {
  ticks = 0;
  self_killing = SetTimer(20, KillItself);
  ASSERT_TRUE(self_killing);
  Message message;
  ASSERT_TRUE(AwaitMessage(kTimerMessage, 1000, message));
  DispatchMessage(message);
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(self_killing);
  EXPECT_TRUE(NothingArrives(100));
}

TEST(MessageQueue, PostedTimerMessagesRunNothing) {
  ticks = 0;
  // With a period of a minute no real tick falls due during the test, so a change in the count
  // could only come from the posted messages.
  const Timer timer = SetTimer(60000, CountTick);
  ASSERT_TRUE(timer);
  // Another process could post these: a timer message naming a procedure of
  // its choice and a timer that is not this thread's. (With a live timer's
  // id, Windows checks the procedure; wine does not.)
  for (uint64_t id : {static_cast<uint64_t>(timer.id()) + 1, uint64_t{12345}, uint64_t{0}}) {
    ASSERT_TRUE(PostThreadMessage(CurrentThreadId(), kTimerMessage, id,
                                  reinterpret_cast<int64_t>(&NotATimer)));
    Message message;
    ASSERT_TRUE(AwaitMessage(kTimerMessage, 1000, message));
    DispatchMessage(message);
  }
  // CountTick would have left at least 1 here and NotATimer at least 100.
  EXPECT_EQ(ticks, 0);
}

TEST(MessageQueue, QuitEndsGetMessage) {
  const ThreadQueue queue = OpenThreadQueue();
  ASSERT_TRUE(queue);
  PostQuitMessage(5);
  Message message;
  // GetMessage returns false for the quit message but still fills it in: the exit code 5 is read
  // from wparam.
  EXPECT_FALSE(GetMessage(message));
  EXPECT_EQ(message.wparam, 5u);
}

TEST(MessageQueue, WaitReturnsWhenTheWatchedProcessEnds) {
  const int32_t child = SpawnProcess(ChildPath(), {"sleep", "100"});
  ASSERT_GT(child, 0);
  // Opened before WaitForChild collects the child, so the handle refers to this process even if it
  // has already ended.
  const ProcessHandle handle = OpenProcessForWait(child);
  ASSERT_TRUE(handle);
  Message message;
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForMessage(message, 10000, handle), WaitResult::kProcessEnded);
  // Well under the 10 s limit, so the wait was woken by the child's end and did not run its full
  // time.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  EXPECT_EQ(WaitForChild(child, 1000), 0);
}

}  // namespace
}  // namespace Ketrun::Platform
