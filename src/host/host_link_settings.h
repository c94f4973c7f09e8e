#pragma once

#include <cstdint>
#include <string>

namespace Ketrun {

// 64 megapixels (2^26): an 8192 x 8192 image.
constexpr int32_t kDefaultMaxImagePixels = 1 << 26;

// Who the host is, the buffer it shares with the worker, and what the worker
// accepts through it. Each member bears the name of the worker flag it is
// read from; the defaults are the flags' defaults (the flags take theirs from
// here).
struct HostLinkSettings {
  // Echoed in every message to the host.
  int32_t engine_kind = 0;
  int32_t host_process_id = 0;
  int32_t host_thread_id = 0;
  std::string shared_buffer_name;
  int32_t shared_buffer_size = 0;
  // Largest request image, width x height as its header gives them.
  int32_t max_image_pixels = kDefaultMaxImagePixels;
};

}  // namespace Ketrun
