/*
 * Finds the input and output names of a serialised ONNX model by walking its protobuf bytes,
 * without building a model object. A first pass over the top level locates the graph, a second
 * over the graph's fields collects names. Inputs that share a name with an initialiser are then
 * taken out.
 */
#include "inference/onnx_graph_names.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "inference/onnx_wire.h"

namespace paddle_infer {

namespace {

// The string field `wanted` of a message, or "" when absent.
bool StringField(const unsigned char* data, size_t size, uint32_t wanted, std::string& out) {
  WireReader reader(data, size);
  while (!reader.done()) {
    uint32_t number, type;
    const unsigned char* payload = nullptr;
    size_t length = 0;
    if (!reader.Field(number, type, payload, length)) return false;
    // A later occurrence replaces an earlier one. An absent field leaves `out` as it was and still
    // counts as success; only malformed bytes give false.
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
      // A view into `model`, not a copy.
      graph = payload;
      graph_size = length;
    }
  }
  if (graph == nullptr) return false;

  // Declared inputs wait here because protobuf fields may come in any order: an initialiser can
  // follow the input it belongs to.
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
  // A readable graph without a real input or without an output is refused too. After a false
  // result the lists may be partly filled.
  return !inputs.empty() && !outputs.empty();
}

}  // namespace paddle_infer
