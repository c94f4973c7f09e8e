#include "inference/onnx_graph_names.h"

#include <algorithm>
#include <cstdint>
#include <set>

namespace paddle_infer {

namespace {

// A bounds-checked reader of protobuf wire format, enough to walk a model.
class WireReader {
 public:
  WireReader(const unsigned char* data, size_t size) : p_(data), end_(data + size) {}

  bool done() const { return p_ == end_; }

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

  // Reads one field; for length-delimited fields `payload` views its bytes.
  bool Field(uint32_t& number, uint32_t& wire_type, const unsigned char*& payload, size_t& length) {
    uint64_t key;
    if (!Varint(key)) return false;
    number = static_cast<uint32_t>(key >> 3);
    wire_type = static_cast<uint32_t>(key & 7);
    uint64_t scratch;
    switch (wire_type) {
      case 0: return Varint(scratch);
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

// The string field `wanted` of a message, or "" when absent.
bool StringField(const unsigned char* data, size_t size, uint32_t wanted, std::string& out) {
  WireReader reader(data, size);
  while (!reader.done()) {
    uint32_t number, type;
    const unsigned char* payload = nullptr;
    size_t length = 0;
    if (!reader.Field(number, type, payload, length)) return false;
    if (number == wanted && type == 2) out.assign(reinterpret_cast<const char*>(payload), length);
  }
  return true;
}

constexpr uint32_t kModelGraph = 7;
constexpr uint32_t kGraphInitializer = 5;
constexpr uint32_t kGraphInput = 11;
constexpr uint32_t kGraphOutput = 12;
constexpr uint32_t kValueInfoName = 1;
constexpr uint32_t kTensorName = 8;

}  // namespace

bool ReadOnnxGraphNames(const std::vector<unsigned char>& model, std::vector<std::string>& inputs,
                        std::vector<std::string>& outputs) {
  inputs.clear();
  outputs.clear();
  WireReader reader(model.data(), model.size());
  const unsigned char* graph = nullptr;
  size_t graph_size = 0;
  while (!reader.done()) {
    uint32_t number, type;
    const unsigned char* payload = nullptr;
    size_t length = 0;
    if (!reader.Field(number, type, payload, length)) return false;
    if (number == kModelGraph && type == 2) {
      graph = payload;
      graph_size = length;
    }
  }
  if (graph == nullptr) return false;

  std::vector<std::string> declared;
  std::set<std::string> weights;
  WireReader fields(graph, graph_size);
  while (!fields.done()) {
    uint32_t number, type;
    const unsigned char* payload = nullptr;
    size_t length = 0;
    if (!fields.Field(number, type, payload, length)) return false;
    if (type != 2) continue;
    std::string name;
    if (number == kGraphInput || number == kGraphOutput) {
      if (!StringField(payload, length, kValueInfoName, name)) return false;
      (number == kGraphInput ? declared : outputs).push_back(name);
    } else if (number == kGraphInitializer) {
      if (!StringField(payload, length, kTensorName, name)) return false;
      weights.insert(name);
    }
  }
  for (const auto& name : declared) {
    if (weights.count(name) == 0) inputs.push_back(name);
  }
  return !inputs.empty() && !outputs.empty();
}

}  // namespace paddle_infer
