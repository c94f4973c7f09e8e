// The Win32 backend of the OS layer, against the system itself.

#include <gtest/gtest.h>

#include <windows.h>

// The OS layer's names, not the system's A/W macros.
#undef DispatchMessage
#undef GetMessage
#undef PostThreadMessage

#include <chrono>
#include <cstring>
#include <thread>

#include "main/flags.h"
#include "platform/executable.h"
#include "platform/message_queue.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "win32_harness.h"

namespace Ketrun::Platform {
namespace {

using Testing::ChildPath;
using Testing::NothingArrives;

// The directory keeps its closing backslash, so a file name can be appended directly. A path
// without any backslash gives the current directory, and a mixed path is cut after its last
// backslash, even if slashes follow.
TEST(Win32Paths, OnlyTheBackslashSeparates) {
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\ocr\\bin\\ketrun-worker.exe", "C:\\ocr\\bin\\"},
      {"C:\\ketrun-worker.exe", "C:\\"},
      {"\\\\server\\share\\ketrun-worker.exe", "\\\\server\\share\\"},
      {"ketrun-worker.exe", ".\\"},
      {"", ".\\"},
      {"C:/ocr/bin/ketrun-worker.exe", ".\\"},  // a forward slash is no separator
      {"C:\\ocr/bin/ketrun-worker.exe", "C:\\"},
  };
  for (const auto& [path, directory] : cases) EXPECT_EQ(DirectoryOfPath(path), directory) << path;
}

TEST(Win32Paths, ExecutableDirectoryAndTheDefaultsBuiltOnIt) {
  char module[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameA(nullptr, module, sizeof(module)), 0u);
  const std::string path = module;
  const std::string directory = ExecutableDirectory();
  // rfind gives the position of the last backslash, and the + 1 keeps it in the directory. The
  // flag defaults below rely on this: they append "models\\det" without a separator of their own.
  EXPECT_EQ(directory, path.substr(0, path.rfind('\\') + 1));
  ASSERT_GE(directory.size(), 3u);
  EXPECT_EQ(directory.substr(1, 2), ":\\");
  EXPECT_EQ(FLAGS_det_model_dir, directory + "models\\det");
  EXPECT_EQ(FLAGS_cls_model_dir, directory + "models\\cls");
  EXPECT_EQ(FLAGS_rec_model_dir, directory + "models\\rec");
  EXPECT_EQ(FLAGS_char_list_file, directory + "ketrun_keys_v1.txt");
}

class Win32SharedMemory : public ::testing::Test {
 protected:
  // The process id keeps test programs running at the same time apart. Tests within one process
  // share the name, so each must close its handles, or the next test's create would find the name
  // taken.
  const std::string name_ = "ketrun-win32-test-" + std::to_string(CurrentProcessId());
};

TEST_F(Win32SharedMemory, HostCreatesWorkerOpensAndBothSeeTheSameBytes) {
  for (const std::string& name : {name_, "Local\\" + name_ + "-local"}) {
    const MappingHandle host = CreateSharedMapping(name, 100);
    ASSERT_NE(host, kNoMapping) << name;
    // The first handle is still open here, so the name exists. A second create must fail instead
    // of handing out the existing buffer.
    EXPECT_EQ(CreateSharedMapping(name, 100), kNoMapping) << "never reused: " << name;
    const MappingHandle worker = OpenSharedMapping(name);
    ASSERT_NE(worker, kNoMapping) << name;
    unsigned char* host_view = MapSharedView(host, 100);
    unsigned char* worker_view = MapSharedView(worker, 100);
    ASSERT_NE(host_view, nullptr);
    ASSERT_NE(worker_view, nullptr);
    std::memcpy(host_view, "request", 7);
    EXPECT_EQ(std::memcmp(worker_view, "request", 7), 0);
    UnmapSharedView(worker_view, 100);
    UnmapSharedView(host_view, 100);
    CloseSharedMapping(worker);
    CloseSharedMapping(host);
  }
}

TEST_F(Win32SharedMemory, OpeningNeverCreatesAndTheNameGoesWithTheLastHandle) {
  EXPECT_EQ(OpenSharedMapping(name_), kNoMapping);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The explicit length keeps the zero byte inside the name. A Win32 call would read the name only
  // up to that byte, as "a", and so look for a different mapping.
  EXPECT_EQ(OpenSharedMapping(std::string("a\0b", 3)), kNoMapping);
  const MappingHandle host = CreateSharedMapping(name_, 4096);
  ASSERT_NE(host, kNoMapping);
  CloseSharedMapping(host);
  // Windows drops a named mapping with its last handle and view. No view was made here, so closing
  // the single handle is enough.
  EXPECT_EQ(OpenSharedMapping(name_), kNoMapping);
}

TEST_F(Win32SharedMemory, ViewLargerThanTheBufferIsRefused) {
  // Far past the buffer: the system rounds a mapping up to whole pages.
  const MappingHandle host = CreateSharedMapping(name_, 64 * 1024);
  ASSERT_NE(host, kNoMapping);
  const MappingHandle worker = OpenSharedMapping(name_);
  ASSERT_NE(worker, kNoMapping);
  // 1 MiB is 16 times the 64 KiB buffer, so rounding up to pages cannot make it fit.
  EXPECT_EQ(MapSharedView(worker, 1 << 20), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // MapViewOfFile takes a size of 0 as "the whole mapping" and would succeed, so the refusal has
  // to come from MapSharedView itself.
  EXPECT_EQ(MapSharedView(worker, 0), nullptr);
  unsigned char* view = MapSharedView(worker, 64 * 1024);
  EXPECT_NE(view, nullptr);
  UnmapSharedView(view, 64 * 1024);
  CloseSharedMapping(worker);
  CloseSharedMapping(host);
}

TEST(Win32Process, UnknownProcessesCannotBeOpened) {
  for (int32_t pid : {-1, 0, 0x7FFFFFF0}) {
    EXPECT_EQ(OpenProcessForWait(pid), kNoProcess) << pid;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << pid;
  }
  // The counterpart to the refused ids: a live process opens and is not reported as ended.
  const ProcessHandle self = OpenProcessForWait(CurrentProcessId());
  ASSERT_NE(self, kNoProcess);
  EXPECT_FALSE(HasProcessEnded(self));
  CloseProcess(self);
}

// 300 would be cut to 44 if only 8 bits were kept. 3221225477 is above the largest int32_t, so
// WaitForChild returns it as a negative int, and the cast to uint32_t restores the number.
TEST(Win32Process, ChildEndIsSeenWithoutWaitingAndItsExitCodeHasAll32Bits) {
  for (const std::string code : {"3", "300", "3221225477"}) {  // the last: 0xC0000005
    const int32_t child = SpawnProcess(ChildPath(), {"exit", code});
    ASSERT_GT(child, 0) << code;
    const ProcessHandle handle = OpenProcessForWait(child);
    ASSERT_NE(handle, kNoProcess);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // HasProcessEnded is polled because it must answer at once. The deadline keeps a child that
    // hangs from blocking the test, and the check after the loop then reports it.
    while (!HasProcessEnded(handle) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(HasProcessEnded(handle));
    EXPECT_EQ(static_cast<uint32_t>(WaitForChild(child, 1000)), std::stoul(code));
    CloseProcess(handle);
  }
}

TEST(Win32Process, WaitForChildTimesOutAndKillEnds) {
  const int32_t child = SpawnProcess(ChildPath(), {"sleep", "30000"});
  ASSERT_GT(child, 0);
  // A wait that times out gives -1 and must leave the child known, since KillChild and the second
  // wait still use the same id.
  EXPECT_EQ(WaitForChild(child, 50), -1);
  KillChild(child);
  EXPECT_EQ(WaitForChild(child, 5000), kKilledExitCode);
}

TEST(Win32MessageQueue, MessagesFromAnotherProcessArriveWholeWithItsMainThread) {
  ASSERT_TRUE(CreateThreadQueue());  // before the child posts
  EXPECT_FALSE(MessageSendersVerified());
  int32_t main_thread = 0;
  const int32_t child =
      SpawnProcess(ChildPath(), {"post", std::to_string(CurrentThreadId())}, -1, &main_thread);
  ASSERT_GT(child, 0);
  EXPECT_EQ(WaitForChild(child, 10000), 0);

  Message message;
  ASSERT_TRUE(Testing::AwaitMessage(7001, 2000, message));
  EXPECT_EQ(message.wparam, static_cast<uint64_t>(main_thread));
  EXPECT_EQ(message.lparam, child);
  EXPECT_NE(main_thread, child);
  // The system does not tell who posted: the receiving process is reported.
  EXPECT_EQ(message.sender_pid, CurrentProcessId());
  ASSERT_TRUE(Testing::AwaitMessage(7002, 2000, message));
  // This is -7 as an unsigned 64-bit value. Together with the -4 in lparam it shows that both
  // parameters cross the process border with all 64 bits, not cut to 32.
  EXPECT_EQ(message.wparam, 0xFFFFFFFFFFFFFFF9ull);
  EXPECT_EQ(message.lparam, -4);
}

// Windows gives a thread a message queue only once it calls a message function. This thread just
// sleeps, so it has none. A tid of 0 means that it has not yet stored its id.
TEST(Win32MessageQueue, PostingToAThreadWithoutAQueueFails) {
  std::atomic<int32_t> tid{0};
  std::atomic<bool> done{false};
  std::thread quiet([&] {
    tid = CurrentThreadId();
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (tid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // EXPECT, not ASSERT: the test must go on to set done and join, because destroying a joinable
  // std::thread ends the program.
  EXPECT_FALSE(PostThreadMessage(tid, 2025, 1, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
  done = true;
  quiet.join();
}

// The callbacks are plain functions and can't capture anything, so they count in this global. Each
// timer test sets it to 0 first.
int ticks = 0;
void CountTick(TimerId, uint32_t) { ++ticks; }
// Adds 100 so that a wrong call can't be mistaken for a tick of CountTick.
void NotATimer(TimerId, uint32_t) { ticks += 100; }

TEST(Win32MessageQueue, TimerTicksOnlyInsideTheLoopAndDoesNotPileUp) {
  ticks = 0;
  const TimerId timer = SetTimer(50, CountTick);
  ASSERT_NE(timer, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // "busy": eight periods pass
  // Nothing dispatches messages during the sleep, so the callback can't have run, although 400 /
  // 50 = 8 periods are over.
  EXPECT_EQ(ticks, 0);

  Message message;
  ASSERT_TRUE(Testing::AwaitMessage(kTimerMessage, 1000, message));
  EXPECT_EQ(message.timer_id, timer);
  DispatchMessage(message);
  EXPECT_EQ(ticks, 1);
  // The missed periods are not made up: the next tick is about a period away.
  const auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(Testing::AwaitMessage(kTimerMessage, 1000, message));
  // A tick that had piled up would arrive at once. Half a period as the lower limit leaves room
  // for the coarse system timer.
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(25));

  KillTimer(timer);
  // This message was fetched before KillTimer but not yet dispatched, so the count must stay at 1.
  DispatchMessage(message);  // a tick taken before the kill runs nothing
  EXPECT_EQ(ticks, 1);
  EXPECT_TRUE(NothingArrives(200));
}

TEST(Win32MessageQueue, PostedTimerMessagesRunNothing) {
  ticks = 0;
  // With a period of a minute the real timer does not tick during the test, so any change of ticks
  // would come from the posted messages.
  const TimerId timer = SetTimer(60000, CountTick);
  ASSERT_NE(timer, 0u);
  // Another process could post these: WM_TIMER naming a procedure of its
  // choice and a timer that is not this thread's (with a live timer's id,
  // Windows checks the procedure; wine does not).
  for (uint64_t id : {static_cast<uint64_t>(timer) + 1, uint64_t{12345}, uint64_t{0}}) {
    // In a WM_TIMER message lparam is the address of the procedure, which the system's own
    // dispatch may call. Here the message still arrives, but dispatching it must not run
    // NotATimer.
    ASSERT_TRUE(PostThreadMessage(CurrentThreadId(), kTimerMessage, id,
                                  reinterpret_cast<int64_t>(&NotATimer)));
    Message message;
    ASSERT_TRUE(Testing::AwaitMessage(kTimerMessage, 1000, message));
    DispatchMessage(message);
  }
  EXPECT_EQ(ticks, 0);
  KillTimer(timer);
}

TEST(Win32MessageQueue, QuitEndsGetMessage) {
  ASSERT_TRUE(CreateThreadQueue());
  PostQuitMessage(5);
  Message message;
  // False stands for the quit message, yet the message is still filled in: wparam carries the exit
  // code given to PostQuitMessage.
  EXPECT_FALSE(GetMessage(message));
  EXPECT_EQ(message.wparam, 5u);
}

TEST(Win32MessageQueue, WaitReturnsWhenTheWatchedProcessEnds) {
  const int32_t child = SpawnProcess(ChildPath(), {"sleep", "100"});
  ASSERT_GT(child, 0);
  const ProcessHandle handle = OpenProcessForWait(child);
  Message message;
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForMessage(message, 10000, handle), WaitResult::kProcessEnded);
  // Well below the 10 s limit of the wait, so the return is due to the end of the process and not
  // to the timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  CloseProcess(handle);
  EXPECT_EQ(WaitForChild(child, 1000), 0);
}

}  // namespace
}  // namespace Ketrun::Platform
