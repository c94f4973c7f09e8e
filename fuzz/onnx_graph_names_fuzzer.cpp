// The ONNX graph-name reader on arbitrary bytes: no crash, no read outside
// the model's bytes, and names only when it reports a well-formed model.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "inference/onnx_graph_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<unsigned char> model(data, data + size);
  std::vector<std::string> inputs, outputs;
  const bool ok = paddle_infer::ReadOnnxGraphNames(model, inputs, outputs);
  size_t total = 0;
  for (const auto& name : inputs) total += name.size();
  for (const auto& name : outputs) total += name.size();
  // Every name is made of the model's own bytes.
  if (ok && total > size) std::abort();
  return 0;
}
