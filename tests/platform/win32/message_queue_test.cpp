// What only the Windows backend of platform/message_queue.h does: the system
// keeps a thread's queue until the thread ends, whatever its holds, and a
// failed post leaves the system's error code. (A queue's limit of 10,000
// messages cannot be checked under wine, which has none.)

#include <gtest/gtest.h>

#include <windows.h>

// The OS layer's names, not the system's A/W macros.
#undef DispatchMessage
#undef GetMessage
#undef PostThreadMessage

#include <atomic>
#include <chrono>
#include <thread>

#include "host_harness.h"
#include "platform/message_queue.h"
#include "platform/process.h"

namespace Ketrun::Platform {
namespace {

TEST(Win32MessageQueue, TheQueueOutlivesItsLastHold) {
  std::thread([] {
    ThreadQueue queue = OpenThreadQueue();
    ASSERT_TRUE(queue);
    queue = ThreadQueue();
    ASSERT_TRUE(PostThreadMessage(CurrentThreadId(), 7, 8, 9));
    Message message;
    EXPECT_TRUE(Testing::AwaitMessage(7, 1000, message));
  }).join();
}

TEST(Win32MessageQueue, APostToAThreadWithoutAQueueLeavesTheSystemsErrorCode) {
  std::atomic<int32_t> tid{0};
  std::atomic<bool> done{false};
  std::thread quiet([&] {
    tid = CurrentThreadId();
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (tid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(PostThreadMessage(tid, 2025, 1, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
  done = true;
  quiet.join();
}

}  // namespace
}  // namespace Ketrun::Platform
