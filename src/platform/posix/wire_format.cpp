/*
 * Turns a message into its fixed-size datagram and back. Shifting single bytes keeps the layout
 * independent of the machine's byte order and of struct padding. The encoder needs room for
 * kWireSize bytes at out, and the decoder leaves message untouched when the length is wrong.
 */
#include "platform/posix/wire_format.h"

namespace Ketrun::Platform {

namespace {

void PutLittleEndian(uint64_t value, int bytes, unsigned char* out) {
  // The value 0x0102 in 4 bytes becomes 02 01 00 00.
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint64_t GetLittleEndian(const unsigned char* in, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(in[i]) << (8 * i);
  return value;
}

}  // namespace

std::string QueueName(int32_t thread_id) { return "ketrun-queue-" + std::to_string(thread_id); }

void EncodeWireMessage(const WireMessage& message, unsigned char* out) {
  PutLittleEndian(message.number, 4, out);
  PutLittleEndian(0, 4, out + 4);
  PutLittleEndian(message.wparam, 8, out + 8);
  PutLittleEndian(static_cast<uint64_t>(message.lparam), 8, out + 16);
}

bool DecodeWireMessage(const unsigned char* data, std::size_t length, WireMessage& message) {
  if (length != kWireSize) return false;
  // Bytes 4 to 7 are skipped, so a nonzero reserved field does not fail the decoding.
  message.number = static_cast<uint32_t>(GetLittleEndian(data, 4));
  message.wparam = GetLittleEndian(data + 8, 8);
  message.lparam = static_cast<int64_t>(GetLittleEndian(data + 16, 8));
  return true;
}

}  // namespace Ketrun::Platform
