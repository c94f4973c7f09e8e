// The thread queues between host and worker: no message is lost to a full
// queue, and no other user can take a queue's name or post to it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/message_queue.h"
#include "platform/posix/queue_directory.h"
#include "platform/posix/wire_format.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "protocol/messages.h"
#include "worker_harness.h"

namespace Ketrun::Testing {
namespace {

namespace fs = std::filesystem;

std::string QueuePath(int32_t thread_id) {
  std::string directory, problem;
  EXPECT_TRUE(Platform::QueueDirectory(directory, problem)) << problem;
  return directory + "/" + Platform::QueueName(thread_id);
}

sockaddr_un SocketAddress(const std::string& path, socklen_t& length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return address;
}

// A bound socket at `path`; its descriptor (kept open: a live queue).
int BindSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  socklen_t length = 0;
  const sockaddr_un address = SocketAddress(path, length);
  EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), length), 0) << path;
  return fd;
}

// The uid of a second user, created when missing (needs root); -1 when there
// is none.
uid_t SecondUser() {
  static const char* const kName = "ketrun-second";
  if (getpwnam(kName) == nullptr) {
    const std::string add =
        std::string("useradd --system --no-create-home --shell /usr/sbin/nologin ") + kName +
        " >/dev/null 2>&1";
    if (std::system(add.c_str()) != 0) return static_cast<uid_t>(-1);
  }
  const passwd* user = getpwnam(kName);
  return user == nullptr ? static_cast<uid_t>(-1) : user->pw_uid;
}

TEST(Queues, RequestsPostedBeforeTheHostReadsAllGetTheirReplies) {
  WorkerClient worker(Options());
  ASSERT_TRUE(worker.Start()) << worker.error();
  constexpr int kRequests = 50;
  for (int i = 0; i < kRequests; ++i) ASSERT_TRUE(worker.Post(OcrRequestMessage, 0)) << i;
  const std::string empty = kEmptyResultDocument;
  for (int i = 0; i < kRequests; ++i) {
    const WorkerReply reply = worker.Await(OcrResultMessage, 5000);
    ASSERT_EQ(reply.kind, WorkerReply::Kind::kMessage) << "reply " << i;
    ASSERT_EQ(reply.lparam, static_cast<int64_t>(empty.size())) << i;
  }
  // In order: the next request's own reply comes next.
  std::string document;
  ASSERT_TRUE(worker.Recognize(TwoLinePng(), document)) << worker.error();
  EXPECT_NE(document.find("\"text\" : \"R GB\""), std::string::npos) << document;
}

// A host whose requests come from a thread that does not read (and so cannot
// take its own replies while it waits), and which reads them only later.
TEST(Queues, ReplyWaitsForAHostThatReadsLate) {
  WorkerClient worker(Options());
  ASSERT_TRUE(worker.Start()) << worker.error();
  constexpr int kRequests = 30;
  std::atomic<int> posted{0};
  std::thread poster([&] {
    for (int i = 0; i < kRequests; ++i) {
      if (Platform::PostThreadMessage(worker.worker_thread_id(), OcrRequestMessage, 0, 0)) ++posted;
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  int replies = 0;
  while (worker.Await(OcrResultMessage, 1000).kind == WorkerReply::Kind::kMessage) ++replies;
  poster.join();
  EXPECT_EQ(posted, kRequests);
  EXPECT_EQ(replies, kRequests);
}

// Starts the worker as a host would, but with its queue's name prepared by
// `prepare` (given the path) after the worker's pid is known and before it
// runs. Returns the status document, or "" with `code` holding lParam.
struct Outcome {
  int64_t code = 0;
  std::string document;
  int exit_code = -1;
};

Outcome StartWithQueueName(const std::function<void(const std::string&)>& prepare) {
  Outcome outcome;
  const Platform::ThreadQueue queue = Platform::OpenThreadQueue();
  EXPECT_TRUE(queue) << Platform::QueueProblem();
  const std::string name = "ketrun-queue-test-" + std::to_string(Platform::CurrentProcessId());
  constexpr size_t kSize = 4096;
  const Platform::SharedMapping mapping = Platform::CreateSharedMapping(name, kSize);
  const Platform::SharedView view = Platform::MapSharedView(mapping, kSize);
  EXPECT_TRUE(view);

  std::vector<std::string> args = {
      WorkerPath(), "--host_process_id=" + std::to_string(Platform::CurrentProcessId()),
      "--host_thread_id=" + std::to_string(Platform::CurrentThreadId()),
      "--shared_buffer_name=" + name, "--shared_buffer_size=" + std::to_string(kSize)};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int go[2];
  EXPECT_EQ(pipe(go), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(go[1]);
    char byte;
    if (read(go[0], &byte, 1) != 1) _exit(100);
    execv(argv[0], argv.data());
    _exit(101);
  }
  close(go[0]);
  const std::string path = QueuePath(static_cast<int32_t>(child));
  // A socket left at the name by an ended thread of the same id would make
  // the preparation fail (bind, creat) and the worker replace it.
  unlink(path.c_str());
  prepare(path);
  EXPECT_EQ(write(go[1], "g", 1), 1);
  close(go[1]);

  Platform::Message message;
  const Platform::ProcessHandle handle = Platform::OpenProcessForWait(static_cast<int32_t>(child));
  while (Platform::WaitForMessage(message, 5000, handle) == Platform::WaitResult::kMessage) {
    if (message.number != OcrStatusMessage || message.sender_pid != child) continue;
    outcome.code = message.lparam;
    if (message.lparam > 0) {
      outcome.document.assign(reinterpret_cast<const char*>(view.data()),
                              static_cast<size_t>(message.lparam));
    }
    break;
  }
  if (outcome.document.find("\"errorCode\" : 0") != std::string::npos) {
    Platform::KillChild(static_cast<int32_t>(child));
  }
  outcome.exit_code = Platform::WaitForChild(static_cast<int32_t>(child), 5000);
  Platform::RemoveSharedMappingName(name);
  // What was prepared there (a file, another user's socket) would keep any
  // later thread of this id from making its queue.
  unlink(path.c_str());
  return outcome;
}

TEST(Queues, ATakenQueueNameIsReplacedWhenStaleAndRefusedOtherwise) {
  std::vector<int> live;
  struct Case {
    const char* what;
    std::function<void(const std::string&)> prepare;
    const char* problem;  // nullptr: the worker starts
  };
  const Case cases[] = {
      {"a stale socket of this user", [](const std::string& path) { close(BindSocket(path)); },
       nullptr},
      {"a live socket of this user",
       [&](const std::string& path) { live.push_back(BindSocket(path)); },
       " is in use by a live queue"},
      {"a plain file", [](const std::string& path) { close(creat(path.c_str(), 0600)); },
       " exists and is not a socket"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = StartWithQueueName(c.prepare);
    if (c.problem == nullptr) {
      EXPECT_NE(outcome.document.find("Ketrun process is ready"), std::string::npos)
          << c.what << ": " << outcome.code << " " << outcome.document;
      continue;
    }
    EXPECT_NE(outcome.document.find("\"errorCode\" : 1"), std::string::npos) << c.what;
    EXPECT_NE(outcome.document.find("Failed to create message queue: "), std::string::npos)
        << c.what << ": " << outcome.document;
    EXPECT_NE(outcome.document.find(c.problem), std::string::npos)
        << c.what << ": " << outcome.document;
    EXPECT_EQ(outcome.exit_code, 1) << c.what;
  }
  for (int fd : live) close(fd);
}

TEST(Queues, AnotherUserCanNeitherTakeAQueueNorPostToIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to create and act as a second user";
  const uid_t other = SecondUser();
  if (other == static_cast<uid_t>(-1)) GTEST_SKIP() << "cannot create a second user (useradd)";

  // A socket of the other user at the worker's queue name: refused, by name.
  const Outcome taken = StartWithQueueName([&](const std::string& path) {
    close(BindSocket(path));
    ASSERT_EQ(lchown(path.c_str(), other, static_cast<gid_t>(-1)), 0);
  });
  EXPECT_NE(taken.document.find("is taken by another user (uid " + std::to_string(other) + ")"),
            std::string::npos)
      << taken.document;
  EXPECT_EQ(taken.exit_code, 1);

  // The other user binds the old, shared names of the next few hundred
  // threads and floods the queue of this thread (the host's) while a worker
  // starts and serves.
  const Platform::ThreadQueue queue = Platform::OpenThreadQueue();
  ASSERT_TRUE(queue) << Platform::QueueProblem();
  const int32_t host_tid = Platform::CurrentThreadId();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t intruder = fork();
  if (intruder == 0) {
    close(ready[0]);
    if (setuid(other) != 0) _exit(2);
    for (int32_t tid = getpid() + 1; tid < getpid() + 300; ++tid) {
      const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string name = "ketrun-queue-" + std::to_string(tid);
      std::memcpy(address.sun_path + 1, name.data(), name.size());
      bind(fd, reinterpret_cast<const sockaddr*>(&address),
           static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size()));
    }
    const int flood = socket(AF_UNIX, SOCK_DGRAM, 0);
    socklen_t length = 0;
    const sockaddr_un host = SocketAddress(QueuePath(host_tid), length);
    unsigned char junk[Platform::kWireSize] = {};
    // Tell the test whether a post got through, then keep trying.
    const bool reached = sendto(flood, junk, sizeof(junk), MSG_DONTWAIT,
                                reinterpret_cast<const sockaddr*>(&host), length) >= 0;
    (void)!write(ready[1], reached ? "y" : "n", 1);
    for (;;) {
      sendto(flood, junk, sizeof(junk), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&host),
             length);
      usleep(100);
    }
  }
  close(ready[1]);
  char reached = 0;
  ASSERT_EQ(read(ready[0], &reached, 1), 1);
  close(ready[0]);
  EXPECT_EQ(reached, 'n') << "the other user's post reached the host's queue";

  WorkerClient worker(Options());
  const bool started = worker.Start();
  EXPECT_TRUE(started) << worker.error();
  if (started) {
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(worker.Post(OcrRequestMessage, 0));
    int replies = 0;
    while (worker.Await(OcrResultMessage, 1000).kind == WorkerReply::Kind::kMessage) ++replies;
    EXPECT_EQ(replies, 20);
  }
  kill(intruder, SIGKILL);
  waitpid(intruder, nullptr, 0);
}

// A queue directory that another user made, or that others can enter, is
// refused by the host before anything starts.
TEST(Queues, AQueueDirectoryOthersCanTouchIsRefused) {
  const fs::path root = fs::temp_directory_path() /
                        ("ketrun-queue-dir-" + std::to_string(Platform::CurrentProcessId()));
  fs::remove_all(root);
  fs::create_directories(root);
  fs::permissions(root, fs::perms::all | fs::perms::sticky_bit);
  const fs::path own = root / ("ketrun-" + std::to_string(geteuid()));
  const fs::path image = root / "blank.png";
  {
    const std::vector<unsigned char> png = BlankPng();
    FILE* out = std::fopen(image.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(png.data(), 1, png.size(), out);
    std::fclose(out);
  }
  auto run_cli = [&](std::string& output) {
    std::vector<std::string> args = {"-c",
                                     "exec \"$0\" \"$@\" 2>&1",
                                     "/usr/bin/env",
                                     "TMPDIR=" + root.string(),
                                     "XDG_RUNTIME_DIR=",
                                     CliPath()};
    for (const auto& flag : TestModelFlags()) args.push_back(flag);
    args.push_back(image.string());
    return RunCaptured("/bin/sh", args, output);
  };

  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string problem;
  };
  std::vector<Case> cases = {
      {"a directory open to others",
       [&] {
         fs::create_directory(own);
         fs::permissions(own, fs::perms::owner_all | fs::perms::group_exec);
       },
       own.string() + " is open to other users (mode 710)"},
      {"a symbolic link", [&] { fs::create_directory_symlink(root, own); },
       own.string() + " is not a directory"},
  };
  if (geteuid() == 0) {
    const uid_t other = SecondUser();
    if (other != static_cast<uid_t>(-1)) {
      cases.push_back(
          {"a directory of another user",
           [&, other] {
             fs::create_directory(own);
             fs::permissions(own, fs::perms::owner_all);
             ASSERT_EQ(chown(own.c_str(), other, static_cast<gid_t>(-1)), 0);
           },
           own.string() + " belongs to another user (uid " + std::to_string(other) + ")"});
    }
  }
  for (const auto& c : cases) {
    fs::remove_all(own);
    c.prepare();
    std::string output;
    EXPECT_EQ(run_cli(output), 1) << c.what << ": " << output;
    EXPECT_NE(output.find("cannot create this thread's message queue: " + c.problem),
              std::string::npos)
        << c.what << ": " << output;
  }
  // Once the name is free, the host makes its own directory, private.
  fs::remove_all(own);
  std::string output;
  EXPECT_EQ(run_cli(output), 0) << output;
  struct stat info {};
  ASSERT_EQ(lstat(own.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  fs::remove_all(root);
}

// The example host of docs/protocol.md finds the queue directory as the worker does.
TEST(Queues, ThePythonExampleHostIsServed) {
  std::string output;
  ASSERT_EQ(RunCaptured(
                "/usr/bin/python3",
                {std::string(KETRUN_SOURCE_DIR) + "/examples/host.py", WorkerPath(), SamplePath()},
                output, 60000),
            0)
      << output;
  EXPECT_NE(output.find("\"errorMessage\" : \"Ketrun process is ready\""), std::string::npos)
      << output;
  EXPECT_NE(output.find("\"errorCode\" : 0,\n\t\"errorMessage\" : \"\",\n\t\"result\" : \n"),
            std::string::npos)
      << output;
}

}  // namespace
}  // namespace Ketrun::Testing
