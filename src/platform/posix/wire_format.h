#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The bytes of one thread message on Linux, and the name of a thread's queue.
//
//   offset 0  uint32  message number
//   offset 4  uint32  reserved, 0
//   offset 8  uint64  wParam
//   offset 16 int64   lParam
//
// All little-endian; 24 bytes in all. The queue of thread T is the Unix
// datagram socket bound to the file "ketrun-queue-T" (T in decimal) in the
// user's queue directory (queue_directory.h).
namespace Ketrun::Platform {

constexpr std::size_t kWireSize = 24;

struct WireMessage {
  uint32_t number;
  uint64_t wparam;
  int64_t lparam;
};

std::string QueueName(int32_t thread_id);
void EncodeWireMessage(const WireMessage& message, unsigned char* out);
bool DecodeWireMessage(const unsigned char* data, std::size_t length, WireMessage& message);

}  // namespace Ketrun::Platform
