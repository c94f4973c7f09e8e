#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace paddle_infer {

// A bounds-checked reader of protobuf wire format, enough to walk an ONNX
// model. Every read fails (returns false) rather than step past the end.
class WireReader {
 public:
  WireReader(const unsigned char* data, size_t size) : p_(data), end_(data + size) {}

  bool done() const { return p_ == end_; }
  const unsigned char* position() const { return p_; }

  bool Varint(uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (p_ == end_) return false;
      const unsigned char byte = *p_++;
      value |= static_cast<uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) return true;
    }
    return false;
  }

  // Reads one field; for length-delimited fields `payload` views its bytes,
  // for varint fields `varint` holds the value.
  bool Field(uint32_t& number, uint32_t& wire_type, const unsigned char*& payload, size_t& length,
             uint64_t* varint = nullptr) {
    uint64_t key;
    if (!Varint(key)) return false;
    number = static_cast<uint32_t>(key >> 3);
    wire_type = static_cast<uint32_t>(key & 7);
    uint64_t scratch;
    switch (wire_type) {
      case 0:
        if (!Varint(scratch)) return false;
        if (varint != nullptr) *varint = scratch;
        return true;
      case 1: return Skip(8);
      case 5: return Skip(4);
      case 2:
        if (!Varint(scratch) || scratch > static_cast<uint64_t>(end_ - p_)) return false;
        payload = p_;
        length = static_cast<size_t>(scratch);
        p_ += length;
        return true;
      default: return false;
    }
  }

 private:
  bool Skip(size_t n) {
    if (static_cast<size_t>(end_ - p_) < n) return false;
    p_ += n;
    return true;
  }
  const unsigned char* p_;
  const unsigned char* end_;
};

// Appends protobuf wire format to a byte vector.
class WireWriter {
 public:
  explicit WireWriter(std::vector<unsigned char>& out) : out_(out) {}

  void Varint(uint64_t value) {
    while (value >= 0x80) {
      out_.push_back(static_cast<unsigned char>(value | 0x80));
      value >>= 7;
    }
    out_.push_back(static_cast<unsigned char>(value));
  }
  void Bytes(uint32_t number, const unsigned char* data, size_t size) {
    Varint((static_cast<uint64_t>(number) << 3) | 2);
    Varint(size);
    out_.insert(out_.end(), data, data + size);
  }
  void Bytes(uint32_t number, const std::vector<unsigned char>& data) {
    Bytes(number, data.data(), data.size());
  }
  void String(uint32_t number, const std::string& text) {
    Bytes(number, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  }
  // A field as it was read, byte for byte.
  void Raw(const unsigned char* begin, const unsigned char* end) {
    out_.insert(out_.end(), begin, end);
  }

 private:
  std::vector<unsigned char>& out_;
};

}  // namespace paddle_infer
