#pragma once

#include <cstdint>
#include <string>

#include "host/request_handler.h"

namespace Ketrun {

// The worker's main loop: serves request messages from the host one at a time
// and dispatches every other message (the host-check timer among them) until
// the quit message arrives; then stops the host link and returns.
void RunRequestLoop();

// Serves one request with `handler` and returns its result document. An
// exception raised inside the image library or the engine, and a request the
// handler refuses, become an errorCode 3 document instead of ending the worker.
std::string ServeRequest(const RequestHandler& handler, const unsigned char* buffer,
                         uint32_t count);

}  // namespace Ketrun
