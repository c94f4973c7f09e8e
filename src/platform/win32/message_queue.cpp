#include "platform/message_queue.h"

// Thread message queues of the window manager: PostThreadMessageA to a thread
// id, GetMessageA / PeekMessageA with no window filter, TranslateMessage and
// DispatchMessageA, and thread timers made by SetTimer without a window. A
// timer's TIMERPROC is called by DispatchMessageA for the WM_TIMER message
// the queue generates; it forwards to the TimerProc given to SetTimer.

#include <windows.h>

#include <map>

// The interface's names, not the system's A/W macros.
#undef DispatchMessage
#undef GetMessage
#undef PostThreadMessage

namespace Ketrun::Platform {

namespace {

static_assert(kTimerMessage == WM_TIMER, "the timer message is the system's");

// The calling thread's live timers: id -> procedure.
thread_local std::map<TimerId, TimerProc> timers;

VOID CALLBACK ForwardTimer(HWND, UINT, UINT_PTR id, DWORD tick_ms) {
  // A tick taken before the timer was killed runs nothing.
  const auto it = timers.find(static_cast<TimerId>(id));
  if (it != timers.end()) it->second(it->first, static_cast<uint32_t>(tick_ms));
}

void FromSystem(const MSG& msg, Message& message) {
  message = Message{};
  message.number = msg.message;
  message.wparam = static_cast<uint64_t>(msg.wParam);
  message.lparam = static_cast<int64_t>(msg.lParam);
  // A thread message does not tell who posted it.
  message.sender_pid = static_cast<int32_t>(GetCurrentProcessId());
  if (msg.message == WM_TIMER) {
    message.timer_id = static_cast<TimerId>(msg.wParam);
    const auto it = timers.find(message.timer_id);
    if (it != timers.end()) message.timer_proc = it->second;
  }
}

// Creates the calling thread's queue if it has none.
void EnsureQueue() {
  // The first call of a message function creates the thread's queue; this
  // one removes nothing.
  MSG msg;
  PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
}

}  // namespace

bool MessageSendersVerified() { return false; }

ThreadQueue OpenThreadQueue() {
  EnsureQueue();
  return ThreadQueue(CurrentThreadId());
}

// The system keeps a thread's queue until the thread ends.
void ThreadQueue::Release(int32_t) {}

std::string QueueProblem() { return {}; }

bool PostThreadMessage(int32_t thread_id, uint32_t number, uint64_t wparam, int64_t lparam) {
  if (thread_id <= 0) return false;
  return PostThreadMessageA(static_cast<DWORD>(thread_id), number, static_cast<WPARAM>(wparam),
                            static_cast<LPARAM>(lparam)) != FALSE;
}

bool GetMessage(Message& message) {
  MSG msg;
  const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
  if (got == -1) {
    message = Message{};
    return false;
  }
  FromSystem(msg, message);
  return got != 0;  // 0: the quit message, its exit code in wParam
}

WaitResult WaitForMessage(Message& message, int timeout_ms, const ProcessHandle& watched) {
  EnsureQueue();
  const ULONGLONG deadline =
      GetTickCount64() + static_cast<ULONGLONG>(timeout_ms < 0 ? 0 : timeout_ms);
  HANDLE process = watched ? reinterpret_cast<HANDLE>(watched.native()) : nullptr;
  for (;;) {
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      FromSystem(msg, message);
      return msg.message == WM_QUIT ? WaitResult::kQuit : WaitResult::kMessage;
    }
    if (process != nullptr && WaitForSingleObject(process, 0) == WAIT_OBJECT_0) {
      return WaitResult::kProcessEnded;
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return WaitResult::kTimeout;
    MsgWaitForMultipleObjectsEx(process != nullptr ? 1 : 0, &process,
                                static_cast<DWORD>(deadline - now), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
  }
}

void DispatchMessage(const Message& message) {
  // Any process may post WM_TIMER to this thread, and its lParam names the
  // procedure DispatchMessageA calls: only messages that name one of this
  // thread's live timers are dispatched (the system checks the procedure).
  if (message.number == WM_TIMER && timers.count(static_cast<TimerId>(message.wparam)) == 0) {
    return;
  }
  MSG msg{};
  msg.hwnd = nullptr;
  msg.message = message.number;
  msg.wParam = static_cast<WPARAM>(message.wparam);
  msg.lParam = static_cast<LPARAM>(message.lparam);
  msg.time = static_cast<DWORD>(GetMessageTime());
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}

Timer SetTimer(uint32_t period_ms, TimerProc proc) {
  if (proc == nullptr) return {};
  EnsureQueue();
  const UINT_PTR id = ::SetTimer(nullptr, 0, period_ms, ForwardTimer);
  if (id == 0) return {};
  timers[static_cast<TimerId>(id)] = proc;
  return Timer(static_cast<TimerId>(id));
}

void Timer::Kill(TimerId timer) {
  if (timer == 0 || timers.erase(timer) == 0) return;
  ::KillTimer(nullptr, static_cast<UINT_PTR>(timer));
}

void PostQuitMessage(int exit_code) { ::PostQuitMessage(exit_code); }

}  // namespace Ketrun::Platform
