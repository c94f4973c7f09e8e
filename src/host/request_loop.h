#pragma once

namespace Ketrun {

// The worker's main loop: serves request messages from the host one at a time
// and dispatches every other message (the host-check timer among them) until
// the quit message arrives; then stops the host link and returns.
void RunRequestLoop();

}  // namespace Ketrun
