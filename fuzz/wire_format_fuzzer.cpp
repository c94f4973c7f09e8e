// The datagram decoder: only datagrams of exactly 24 bytes decode, and a
// decoded message encodes back to the same bytes (the reserved word as 0).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/posix/wire_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Ketrun::Platform;
  // Exactly `size` bytes on the heap, so that a read past them is seen.
  unsigned char* copy = static_cast<unsigned char*>(std::malloc(size == 0 ? 1 : size));
  if (size > 0) std::memcpy(copy, data, size);
  WireMessage message{};
  const bool decoded = DecodeWireMessage(copy, size, message);
  if (decoded != (size == kWireSize)) std::abort();
  if (decoded) {
    unsigned char again[kWireSize];
    EncodeWireMessage(message, again);
    if (std::memcmp(again, copy, 4) != 0 || std::memcmp(again + 8, copy + 8, 16) != 0) std::abort();
    for (int i = 4; i < 8; ++i) {
      if (again[i] != 0) std::abort();
    }
  }
  std::free(copy);
  return 0;
}
