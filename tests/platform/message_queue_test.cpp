#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>

#include "platform/message_queue.h"
#include "platform/posix/queue_directory.h"
#include "platform/posix/wire_format.h"

namespace Ketrun::Platform {
namespace {

bool NothingArrives(int ms) {
  Message message;
  return WaitForMessage(message, ms, kNoProcess) == WaitResult::kTimeout;
}

// The socket address of the queue of `thread_id`.
sockaddr_un QueueSocket(int32_t thread_id, socklen_t& length) {
  std::string directory, problem;
  EXPECT_TRUE(QueueDirectory(directory, problem)) << problem;
  const std::string path = directory + "/" + QueueName(thread_id);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return address;
}

// Sends raw bytes to the queue of `thread_id`, bypassing PostThreadMessage.
// Returns what sendto returned.
ssize_t SendRaw(int32_t thread_id, const void* data, size_t length) {
  const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  socklen_t address_length = 0;
  const sockaddr_un address = QueueSocket(thread_id, address_length);
  const ssize_t sent = sendto(fd, data, length, 0, reinterpret_cast<const sockaddr*>(&address),
                              address_length);
  close(fd);
  return sent;
}

TEST(MessageQueue, MessagesArriveWhole) {
  ASSERT_TRUE(CreateThreadQueue());
  ASSERT_TRUE(PostThreadMessage(CurrentThreadId(), 2045, 0xFFFFFFFFFFFFFFF9ull, -4));
  Message message;
  ASSERT_EQ(WaitForMessage(message, 1000, kNoProcess), WaitResult::kMessage);
  EXPECT_EQ(message.number, 2045u);
  EXPECT_EQ(message.wparam, 0xFFFFFFFFFFFFFFF9ull);
  EXPECT_EQ(message.lparam, -4);
  EXPECT_EQ(message.sender_pid, CurrentProcessId());
}

TEST(MessageQueue, PostingToAThreadWithoutAQueueFails) {
  std::atomic<int32_t> tid{0};
  std::atomic<bool> done{false};
  std::thread quiet([&] {
    tid = CurrentThreadId();
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (tid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(PostThreadMessage(tid, 2025, 1, 0));
  done = true;
  quiet.join();
}

TEST(MessageQueue, MalformedDatagramsAreDropped) {
  ASSERT_TRUE(CreateThreadQueue());
  unsigned char bytes[kWireSize + 8] = {};
  SendRaw(CurrentThreadId(), bytes, 10);
  SendRaw(CurrentThreadId(), bytes, sizeof(bytes));
  SendRaw(CurrentThreadId(), bytes, 0);
  EXPECT_TRUE(NothingArrives(100));
  ASSERT_TRUE(PostThreadMessage(CurrentThreadId(), 7, 8, 9));
  Message message;
  ASSERT_EQ(WaitForMessage(message, 1000, kNoProcess), WaitResult::kMessage);
  EXPECT_EQ(message.number, 7u);
}

// Another user can neither enter the queue directory nor post to a queue.
TEST(MessageQueue, AnotherUserCannotReachTheQueue) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to post as another user";
  ASSERT_TRUE(CreateThreadQueue());
  const int32_t target = CurrentThreadId();
  const pid_t child = fork();
  if (child == 0) {
    if (setuid(65534) != 0) _exit(2);
    const unsigned char bytes[kWireSize] = {};
    _exit(!PostThreadMessage(target, 2025, 1, 0) && SendRaw(target, bytes, sizeof(bytes)) < 0 ? 0
                                                                                              : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 0) << "another user's posts were refused";
  EXPECT_TRUE(NothingArrives(200));
}

int ticks = 0;
void CountTick(TimerId, uint32_t) { ++ticks; }

TEST(MessageQueue, TimerTicksOnlyInsideTheLoopAndDoesNotPileUp) {
  ticks = 0;
  const TimerId timer = SetTimer(20, CountTick);
  ASSERT_NE(timer, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // "busy": ten periods pass
  EXPECT_EQ(ticks, 0);

  Message message;
  ASSERT_EQ(WaitForMessage(message, 1000, kNoProcess), WaitResult::kMessage);
  EXPECT_EQ(message.number, kTimerMessage);
  DispatchMessage(message);
  EXPECT_EQ(ticks, 1);
  // The missed periods are not made up: the next tick is a period away.
  const auto before = std::chrono::steady_clock::now();
  ASSERT_EQ(WaitForMessage(message, 1000, kNoProcess), WaitResult::kMessage);
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(15));

  KillTimer(timer);
  DispatchMessage(message);  // a tick taken before the kill runs nothing
  EXPECT_EQ(ticks, 1);
  EXPECT_TRUE(NothingArrives(100));
}

TEST(MessageQueue, QuitEndsGetMessage) {
  ASSERT_TRUE(CreateThreadQueue());
  PostQuitMessage(5);
  Message message;
  EXPECT_FALSE(GetMessage(message));
  EXPECT_EQ(message.wparam, 5u);
}

TEST(MessageQueue, WaitReturnsWhenTheWatchedProcessEnds) {
  const int32_t child = SpawnProcess("/bin/sleep", {"0.1"});
  const ProcessHandle handle = OpenProcessForWait(child);
  Message message;
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForMessage(message, 5000, handle), WaitResult::kProcessEnded);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
  CloseProcess(handle);
  WaitForChild(child, 1000);
}

}  // namespace
}  // namespace Ketrun::Platform
