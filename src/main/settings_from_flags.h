#pragma once

#include "host/host_link_settings.h"
#include "ocr/ocr_settings.h"

namespace Ketrun {

// The flags' current values (after gflags::ParseCommandLineFlags, or their
// defaults without it) as the settings of the engine and of the host link.
// The only readers of the flags: everything below main is handed these.
OcrSettings OcrSettingsFromFlags();
HostLinkSettings HostLinkSettingsFromFlags();

}  // namespace Ketrun
