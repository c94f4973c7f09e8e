// What only the Linux backend of platform/message_queue.h does: a queue is a
// socket under the user's queue directory, so a datagram that is not a
// message can reach it and is dropped, another user can reach none, and the
// queue closes with its last hold.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <thread>

#include "host_harness.h"
#include "platform/message_queue.h"
#include "platform/posix/queue_directory.h"
#include "platform/posix/wire_format.h"

namespace Ketrun::Platform {
namespace {

using Testing::NothingArrives;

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
  const ssize_t sent =
      sendto(fd, data, length, 0, reinterpret_cast<const sockaddr*>(&address), address_length);
  close(fd);
  return sent;
}

TEST(PosixMessageQueue, MalformedDatagramsAreDropped) {
  const ThreadQueue queue = OpenThreadQueue();
  ASSERT_TRUE(queue) << QueueProblem();
  unsigned char bytes[kWireSize + 8] = {};
  SendRaw(CurrentThreadId(), bytes, 10);
  SendRaw(CurrentThreadId(), bytes, sizeof(bytes));
  SendRaw(CurrentThreadId(), bytes, 0);
  EXPECT_TRUE(NothingArrives(100));
  ASSERT_TRUE(PostThreadMessage(CurrentThreadId(), 7, 8, 9));
  Message message;
  ASSERT_EQ(WaitForMessage(message, 1000), WaitResult::kMessage);
  EXPECT_EQ(message.number, 7u);
}

// Another user can neither enter the queue directory nor post to a queue.
TEST(PosixMessageQueue, AnotherUserCannotReachTheQueue) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to post as another user";
  const ThreadQueue queue = OpenThreadQueue();
  ASSERT_TRUE(queue) << QueueProblem();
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

TEST(PosixMessageQueue, TheQueueClosesWithItsLastHold) {
  // On a thread of its own, whose queue no other test holds.
  std::thread([] {
    ThreadQueue queue = OpenThreadQueue();
    ASSERT_TRUE(queue) << QueueProblem();
    EXPECT_TRUE(PostThreadMessage(CurrentThreadId(), 7, 8, 9));
    queue = ThreadQueue();
    EXPECT_FALSE(PostThreadMessage(CurrentThreadId(), 7, 8, 9)) << "the queue is gone";
    queue = OpenThreadQueue();  // a new one, without the old one's messages
    ASSERT_TRUE(queue) << QueueProblem();
    EXPECT_TRUE(NothingArrives(50));
    EXPECT_TRUE(PostThreadMessage(CurrentThreadId(), 7, 8, 9));
  }).join();
}

}  // namespace
}  // namespace Ketrun::Platform
