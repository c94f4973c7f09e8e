#include "platform/message_queue.h"

// Thread queues are Unix datagram sockets, one per thread, named after the
// thread id in a directory only the user can enter (queue_directory.h): no
// other user can bind a queue's name or post to it, and the kernel stamps
// every datagram with the sender's credentials (SO_PASSCRED). A message is one
// datagram of kWireSize bytes (see wire_format.h).
//
// The kernel holds only a few datagrams per socket (net.unix.max_dgram_qlen,
// 10 by default). A post to a full queue therefore waits for room instead of
// failing, and while it waits the posting thread moves its own incoming
// datagrams into a backlog that its next waits return first: two threads that
// post to each other faster than they read cannot block each other.

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/posix/queue_directory.h"
#include "platform/posix/wire_format.h"

namespace Ketrun::Platform {

namespace {

using Clock = std::chrono::steady_clock;

// How often a post that waits for room sends again.
constexpr int kPostRecheckMs = 100;

struct TimerEntry {
  TimerId id;
  uint32_t period_ms;
  TimerProc proc;
  Clock::time_point due;
};

struct QueueState {
  int fd = -1;
  int32_t owner = 0;            // thread the socket is named after
  std::string path;             // where the socket is bound
  std::deque<Message> backlog;  // taken off the socket while a post waited
  std::vector<TimerEntry> timers;
  TimerId next_timer_id = 1;
  bool quit = false;
  int quit_code = 0;
  int holds = 0;        // ThreadQueue objects of the thread
  std::string problem;  // why the queue could not be created

  QueueState() = default;
  QueueState(const QueueState&) = delete;
  QueueState& operator=(const QueueState&) = delete;
  // At the thread's end its name goes too; a child made by fork() closes its
  // inherited copy without touching the name, which is its parent's.
  ~QueueState() { Close(CurrentThreadId() == owner); }

  void Close(bool remove_name) {
    if (fd < 0) return;
    if (remove_name && !path.empty()) unlink(path.c_str());
    close(fd);
    fd = -1;
    owner = 0;
    path.clear();
    backlog.clear();
    timers.clear();
    quit = false;
    holds = 0;
  }
};

thread_local QueueState queue;

// The address of thread `thread_id`'s queue. False, with the reason in
// `problem`, when the user's queue directory is unusable.
bool QueueAddress(int32_t thread_id, sockaddr_un& address, socklen_t& length,
                  std::string& problem) {
  std::string directory;
  if (!QueueDirectory(directory, problem)) return false;
  const std::string path = directory + "/" + QueueName(thread_id);
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) {
    problem = "the queue path " + path + " is longer than a socket address allows";
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return true;
}

// Makes the queue's name free for binding: nothing there, or a socket of this
// user that nobody receives on any more (left by a thread that ended without
// closing it), which is removed. Anything else keeps the name taken.
bool FreeQueueName(const sockaddr_un& address, socklen_t length, std::string& problem) {
  const char* path = address.sun_path;
  struct stat info {};
  if (lstat(path, &info) != 0) {
    if (errno == ENOENT) return true;
    problem = std::string(path) + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISSOCK(info.st_mode)) {
    problem = std::string(path) + " exists and is not a socket";
    return false;
  }
  if (info.st_uid != geteuid()) {
    problem = std::string(path) + " is taken by another user (uid " +
              std::to_string(static_cast<unsigned long>(info.st_uid)) + ")";
    return false;
  }
  const int probe = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const bool live =
      probe >= 0 && connect(probe, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  if (probe >= 0) close(probe);
  if (live) {
    problem = std::string(path) + " is in use by a live queue";
    return false;
  }
  if (unlink(path) != 0 && errno != ENOENT) {
    problem = "cannot remove the stale queue " + std::string(path) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// The socket messages are sent from: the thread's own queue when it has one,
// else one unbound socket for the whole process.
// A child made by fork() inherits its parent's thread state; the queue there
// belongs to the parent's thread and is let go.
void ForgetInheritedQueue() {
  if (queue.fd >= 0 && queue.owner != CurrentThreadId()) queue.Close(false);
}

int SendSocket() {
  ForgetInheritedQueue();
  if (queue.fd >= 0) return queue.fd;
  static const int process_socket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  return process_socket;
}

void CloseReceivedDescriptors(msghdr& header) {
  for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
      close(fd);
    }
  }
}

enum class Received { kMessage, kDropped, kNothing };

// Takes one datagram if one is waiting. kMessage when it was a well-formed
// message from a process of the same user; anything else is dropped.
Received ReceiveOne(Message& message) {
  unsigned char data[kWireSize + 1];
  alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(16 * sizeof(int))];
  iovec io{data, sizeof(data)};
  msghdr header{};
  header.msg_iov = &io;
  header.msg_iovlen = 1;
  header.msg_control = control;
  header.msg_controllen = sizeof(control);

  const ssize_t length = recvmsg(queue.fd, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  if (length < 0) return errno == EINTR ? Received::kDropped : Received::kNothing;
  CloseReceivedDescriptors(header);

  const ucred* credentials = nullptr;
  for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
      credentials = reinterpret_cast<const ucred*>(CMSG_DATA(c));
    }
  }
  if (credentials == nullptr || credentials->uid != geteuid()) return Received::kDropped;
  if ((header.msg_flags & MSG_TRUNC) != 0) return Received::kDropped;

  WireMessage wire;
  if (!DecodeWireMessage(data, static_cast<size_t>(length), wire)) return Received::kDropped;
  message = Message{};
  message.number = wire.number;
  message.wparam = wire.wparam;
  message.lparam = wire.lparam;
  message.sender_pid = static_cast<int32_t>(credentials->pid);
  return Received::kMessage;
}

// Creates the calling thread's queue if it has none.
bool EnsureQueue() {
  ForgetInheritedQueue();
  if (queue.fd >= 0) return true;
  sockaddr_un address;
  socklen_t length = 0;
  if (!QueueAddress(CurrentThreadId(), address, length, queue.problem) ||
      !FreeQueueName(address, length, queue.problem)) {
    return false;
  }
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    queue.problem = std::string("cannot create a socket: ") + std::strerror(errno);
    return false;
  }
  const int on = 1;
  if (setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof(on)) != 0 ||
      bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    queue.problem = "cannot bind " + std::string(address.sun_path) + ": " + std::strerror(errno);
    close(fd);
    return false;
  }
  queue.fd = fd;
  queue.owner = CurrentThreadId();
  queue.path = address.sun_path;
  queue.problem.clear();
  return true;
}

TimerEntry* DueTimer(Clock::time_point now) {
  TimerEntry* earliest = nullptr;
  for (auto& timer : queue.timers) {
    if (timer.due <= now && (earliest == nullptr || timer.due < earliest->due)) earliest = &timer;
  }
  return earliest;
}

int MillisecondsUntilNextTimer(Clock::time_point now) {
  if (queue.timers.empty()) return -1;
  Clock::time_point next = queue.timers.front().due;
  for (const auto& timer : queue.timers) next = std::min(next, timer.due);
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
  return wait < 0 ? 0 : static_cast<int>(wait);
}

WaitResult Wait(Message& message, int timeout_ms, const ProcessHandle& watched) {
  if (!EnsureQueue()) return WaitResult::kTimeout;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    if (queue.quit) {
      queue.quit = false;
      message = Message{};
      message.wparam = static_cast<uint64_t>(queue.quit_code);
      return WaitResult::kQuit;
    }
    const auto now = Clock::now();
    // A due timer goes first, so that a stream of posted messages cannot
    // hold its ticks back indefinitely. Its next tick is one period from now:
    // missed ticks are not made up.
    if (TimerEntry* timer = DueTimer(now)) {
      timer->due = now + std::chrono::milliseconds(timer->period_ms);
      message = Message{};
      message.number = kTimerMessage;
      message.sender_pid = CurrentProcessId();
      message.timer_proc = timer->proc;
      message.timer_id = timer->id;
      return WaitResult::kMessage;
    }
    if (!queue.backlog.empty()) {
      message = queue.backlog.front();
      queue.backlog.pop_front();
      return WaitResult::kMessage;
    }
    Received received;
    while ((received = ReceiveOne(message)) == Received::kDropped) {
    }
    if (received == Received::kMessage) return WaitResult::kMessage;
    if (watched && HasProcessEnded(watched)) return WaitResult::kProcessEnded;

    int wait_ms = MillisecondsUntilNextTimer(now);
    if (timeout_ms >= 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
      if (left <= 0) return WaitResult::kTimeout;
      wait_ms =
          wait_ms < 0 ? static_cast<int>(left) : std::min<int>(wait_ms, static_cast<int>(left));
    }
    pollfd fds[2] = {{queue.fd, POLLIN, 0}, {static_cast<int>(watched.native()), POLLIN, 0}};
    poll(fds, watched ? 2 : 1, wait_ms);
  }
}

// Moves every datagram waiting on this thread's socket into its backlog.
void DrainIntoBacklog() {
  if (queue.fd < 0) return;
  Message message;
  Received received;
  while ((received = ReceiveOne(message)) != Received::kNothing) {
    if (received == Received::kMessage) queue.backlog.push_back(message);
  }
}

// Waits up to `wait_ms` for room in the queue at `address` (or for its end),
// taking this thread's own incoming messages meanwhile. A socket connected to
// the receiver polls writable once the receiver's queue has room.
void WaitForRoom(const sockaddr_un& address, socklen_t length, int wait_ms) {
  const int probe = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const bool connected =
      probe >= 0 && connect(probe, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  // Not connected: the receiver has gone, and the next send says so.
  if (connected) {
    pollfd fds[2] = {{probe, POLLOUT, 0}, {queue.fd, POLLIN, 0}};
    if (poll(fds, queue.fd >= 0 ? 2 : 1, wait_ms) > 0 && (fds[1].revents & POLLIN) != 0) {
      DrainIntoBacklog();
    }
  }
  if (probe >= 0) close(probe);
}

}  // namespace

bool MessageSendersVerified() { return true; }

ThreadQueue OpenThreadQueue() {
  if (!EnsureQueue()) return {};
  ++queue.holds;
  return ThreadQueue(CurrentThreadId());
}

void ThreadQueue::Release(int32_t thread_id) {
  if (thread_id == 0 || thread_id != CurrentThreadId()) return;
  ForgetInheritedQueue();
  if (queue.holds > 0 && --queue.holds == 0) queue.Close(true);
}

std::string QueueProblem() { return queue.problem; }

bool PostThreadMessage(int32_t thread_id, uint32_t number, uint64_t wparam, int64_t lparam) {
  if (thread_id <= 0) return false;
  const int fd = SendSocket();
  if (fd < 0) return false;
  sockaddr_un address;
  socklen_t length = 0;
  std::string problem;
  if (!QueueAddress(thread_id, address, length, problem)) return false;
  unsigned char data[kWireSize];
  EncodeWireMessage(WireMessage{number, wparam, lparam}, data);
  const auto deadline = Clock::now() + std::chrono::milliseconds(kPostWaitMs);
  for (;;) {
    const ssize_t sent = sendto(fd, data, sizeof(data), MSG_DONTWAIT | MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&address), length);
    if (sent == static_cast<ssize_t>(sizeof(data))) return true;
    if (sent < 0 && errno == EINTR) continue;
    // Any other failure (ECONNREFUSED, ENOENT: no receiver) is final.
    if (sent >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    // Each round sends again, which finds out whether the receiver still exists.
    WaitForRoom(address, length, static_cast<int>(std::min<long long>(left, kPostRecheckMs)));
  }
}

bool GetMessage(Message& message) {
  for (;;) {
    const WaitResult result = Wait(message, -1, ProcessHandle());
    if (result == WaitResult::kQuit) return false;
    if (result == WaitResult::kMessage) return true;
    if (queue.fd < 0) {
      // Without a queue there is nothing to wait for but the quit message.
      message = Message{};
      return false;
    }
  }
}

WaitResult WaitForMessage(Message& message, int timeout_ms, const ProcessHandle& watched) {
  return Wait(message, timeout_ms < 0 ? 0 : timeout_ms, watched);
}

void DispatchMessage(const Message& message) {
  if (message.number == kTimerMessage && message.timer_proc != nullptr &&
      message.sender_pid == CurrentProcessId()) {
    // The timer may have been killed since its tick was taken.
    for (const auto& timer : queue.timers) {
      if (timer.id == message.timer_id) {
        message.timer_proc(
            message.timer_id,
            static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      Clock::now().time_since_epoch())
                                      .count()));
        return;
      }
    }
  }
}

Timer SetTimer(uint32_t period_ms, TimerProc proc) {
  if (proc == nullptr || !EnsureQueue()) return {};
  const TimerId id = queue.next_timer_id++;
  queue.timers.push_back(
      TimerEntry{id, period_ms, proc, Clock::now() + std::chrono::milliseconds(period_ms)});
  return Timer(id);
}

void Timer::Kill(TimerId timer) {
  if (timer == 0) return;
  for (auto it = queue.timers.begin(); it != queue.timers.end(); ++it) {
    if (it->id == timer) {
      queue.timers.erase(it);
      return;
    }
  }
}

void PostQuitMessage(int exit_code) {
  queue.quit = true;
  queue.quit_code = exit_code;
}

}  // namespace Ketrun::Platform
