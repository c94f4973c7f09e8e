#pragma once

#include <string>

#include "host/host_link_settings.h"
#include "host/request_handler.h"
#include "platform/message_queue.h"
#include "platform/shared_memory.h"

namespace Ketrun {

// What the host link holds while the worker is linked to its host; each
// member empty when not held.
struct HostLinkState {
  HostLinkSettings settings;
  Platform::ProcessHandle host_process;
  Platform::SharedMapping mapping;
  Platform::SharedView buffer_view;
  Platform::ThreadQueue queue;
  Platform::Timer host_check_timer;
  RequestHandler request_handler = nullptr;
};

// The process-wide host link state.
const HostLinkState& HostLink();

// Opens the host process, maps the shared buffer, starts the host-check timer,
// stores `settings` and `handler` and posts the ready status. False (after
// undoing what it did) when the worker cannot be linked.
bool StartHostLink(const HostLinkSettings& settings, RequestHandler handler);

// Releases whatever StartHostLink acquired; safe in any state.
void StopHostLink();

// Writes the status document into the shared buffer and posts its length (or
// -4 when it does not fit) to the host thread.
void PostStatus(bool ok, const std::string& message);

// The host-check timer's procedure: posts the quit message once the host
// process has ended.
void HostCheckTimerProc(Platform::TimerId timer, uint32_t tick_ms);

}  // namespace Ketrun
