#include "host/host_link.h"

#include <cstring>

#include "host/status_document.h"
#include "main/flags.h"
#include "platform/shared_memory.h"
#include "protocol/messages.h"

namespace Ketrun {

namespace {

constexpr uint32_t kHostCheckPeriodMs = 1500;

HostLinkState state;

void PostStatusCode(int64_t code) {
  if (FLAGS_host_thread_id == 0) return;
  Platform::PostThreadMessage(FLAGS_host_thread_id, OcrStatusMessage,
                              static_cast<uint64_t>(static_cast<int64_t>(FLAGS_engine_kind)), code);
}

}  // namespace

const HostLinkState& HostLink() { return state; }

bool StartHostLink(RequestHandler handler) {
  if (FLAGS_host_process_id == 0 || FLAGS_host_thread_id == 0) return false;

  state.host_process = Platform::OpenProcessForWait(FLAGS_host_process_id);
  if (state.host_process == Platform::kNoProcess) {
    PostStatusCode(kStatusHostProcessNotOpened);
    return false;
  }

  state.mapping = Platform::OpenSharedMapping(FLAGS_shared_buffer_name);
  if (state.mapping == Platform::kNoMapping) {
    PostStatusCode(kStatusMappingNotOpened);
    StopHostLink();
    return false;
  }

  state.buffer_view =
      Platform::MapSharedView(state.mapping, static_cast<size_t>(FLAGS_shared_buffer_size));
  if (state.buffer_view == nullptr) {
    PostStatusCode(kStatusViewNotMapped);
    StopHostLink();
    return false;
  }

  // The queue exists before the host is told the worker is ready: the host's
  // first request cannot be lost.
  if (!Platform::CreateThreadQueue()) {
    PostStatus(false, std::string(kQueueFailedMessage) + ": " + Platform::QueueProblem());
    StopHostLink();
    return false;
  }

  state.timer_id = Platform::SetTimer(kHostCheckPeriodMs, HostCheckTimerProc);
  if (state.timer_id == 0) {
    PostStatus(false, kTimerFailedMessage);
    StopHostLink();
    return false;
  }

  state.request_handler = handler;
  PostStatus(true, kReadyMessage);
  return true;
}

void StopHostLink() {
  if (state.timer_id != 0) {
    Platform::KillTimer(state.timer_id);
    state.timer_id = 0;
  }
  if (state.mapping != Platform::kNoMapping) {
    if (state.buffer_view != nullptr) {
      Platform::UnmapSharedView(state.buffer_view, static_cast<size_t>(FLAGS_shared_buffer_size));
      state.buffer_view = nullptr;
    }
    Platform::CloseSharedMapping(state.mapping);
    state.mapping = Platform::kNoMapping;
  }
  if (state.host_process != Platform::kNoProcess) {
    Platform::CloseProcess(state.host_process);
    state.host_process = Platform::kNoProcess;
  }
  state.request_handler = nullptr;
}

void PostStatus(bool ok, const std::string& message) {
  if (FLAGS_host_thread_id == 0 || state.buffer_view == nullptr) return;
  const std::string document =
      BuildStatusDocument(ok, message, FLAGS_engine_kind, Platform::CurrentProcessId(),
                          Platform::CurrentThreadId());
  if (!document.empty() && document.size() <= static_cast<size_t>(FLAGS_shared_buffer_size)) {
    std::memcpy(state.buffer_view, document.data(), document.size());
    PostStatusCode(static_cast<int64_t>(document.size()));
  } else {
    PostStatusCode(kStatusDocumentTooLarge);
  }
}

void HostCheckTimerProc(Platform::TimerId, uint32_t) {
  if (state.host_process != Platform::kNoProcess &&
      Platform::HasProcessEnded(state.host_process)) {
    Platform::KillTimer(state.timer_id);
    state.timer_id = 0;
    Platform::PostQuitMessage(0);
  }
}

}  // namespace Ketrun
