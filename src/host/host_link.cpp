/*
 * Ties the worker to its host process and reports back to it. StartHostLink fills the one
 * file-wide `state` step by step, and HostLink() exposes it read-only. Status text travels through
 * the shared buffer while its length is posted to the host's thread, so a failure before the view
 * is mapped can send only a bare code.
 */
#include "host/host_link.h"

#include <cstring>
#include <utility>

#include "host/status_document.h"
#include "platform/shared_memory.h"
#include "protocol/messages.h"

namespace Ketrun {

namespace {

constexpr uint32_t kHostCheckPeriodMs = 1500;

HostLinkState state;

// The code becomes the message's lParam: a document length, or one of the kStatus codes. A
// negative engine_kind is sign-extended, so -1 goes out as 0xFFFFFFFFFFFFFFFF.
void PostStatusCode(int64_t code) {
  if (state.settings.host_thread_id == 0) return;
  const auto engine_kind = static_cast<uint64_t>(static_cast<int64_t>(state.settings.engine_kind));
  Platform::PostThreadMessage(state.settings.host_thread_id, OcrStatusMessage, engine_kind, code);
}

}  // namespace

const HostLinkState& HostLink() { return state; }

bool StartHostLink(const HostLinkSettings& settings, RequestHandler handler) {
  if (settings.host_process_id == 0 || settings.host_thread_id == 0) return false;
  // Stored before any step that can fail, because PostStatusCode takes the thread id and engine
  // kind from `state`.
  state.settings = settings;

  state.host_process = Platform::OpenProcessForWait(state.settings.host_process_id);
  if (!state.host_process) {
    PostStatusCode(kStatusHostProcessNotOpened);
    return false;
  }

  state.mapping = Platform::OpenSharedMapping(state.settings.shared_buffer_name);
  if (!state.mapping) {
    PostStatusCode(kStatusMappingNotOpened);
    StopHostLink();
    return false;
  }

  state.buffer_view = Platform::MapSharedView(
      state.mapping, static_cast<size_t>(state.settings.shared_buffer_size));
  if (!state.buffer_view) {
    PostStatusCode(kStatusViewNotMapped);
    StopHostLink();
    return false;
  }

  // The queue exists before the host is told the worker is ready: the host's
  // first request cannot be lost.
  state.queue = Platform::OpenThreadQueue();
  if (!state.queue) {
    // Must precede StopHostLink: that drops the view, and without a view PostStatus returns
    // silently.
    PostStatus(false, std::string(kQueueFailedMessage) + ": " + Platform::QueueProblem());
    StopHostLink();
    return false;
  }

  state.host_check_timer = Platform::SetTimer(kHostCheckPeriodMs, HostCheckTimerProc);
  if (!state.host_check_timer) {
    PostStatus(false, kTimerFailedMessage);
    StopHostLink();
    return false;
  }

  state.request_handler = std::move(handler);
  PostStatus(true, kReadyMessage);
  return true;
}

// `settings` stays, so PostStatusCode can still reach the host afterwards.
void StopHostLink() {
  // In the reverse order of StartHostLink's.
  state.host_check_timer = {};
  state.queue = {};
  state.buffer_view = {};
  state.mapping = {};
  state.host_process = {};
  state.request_handler = nullptr;
}

void PostStatus(bool ok, const std::string& message) {
  if (state.settings.host_thread_id == 0 || !state.buffer_view) return;
  const std::string document =
      BuildStatusDocument(ok, message, state.settings.engine_kind, Platform::CurrentProcessId(),
                          Platform::CurrentThreadId());
  // A document of exactly shared_buffer_size bytes fits, as no terminator is written. An empty one
  // is reported as too large instead of as length 0.
  if (!document.empty() &&
      document.size() <= static_cast<size_t>(state.settings.shared_buffer_size)) {
    std::memcpy(state.buffer_view.data(), document.data(), document.size());
    PostStatusCode(static_cast<int64_t>(document.size()));
  } else {
    PostStatusCode(kStatusDocumentTooLarge);
  }
}

void HostCheckTimerProc(Platform::TimerId, uint32_t) {
  if (Platform::HasProcessEnded(state.host_process)) {
    // Dropped before quitting so that later ticks don't post a second quit message.
    state.host_check_timer = {};
    Platform::PostQuitMessage(0);
  }
}

}  // namespace Ketrun
