// The symbolic-dimension rewrite on arbitrary bytes: no crash, no read
// outside the model's bytes; what it accepts and writes, it accepts again and
// leaves as it is (the rewrite is idempotent), with the same graph names.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "inference/onnx_graph_names.h"
#include "inference/onnx_symbolic_dims.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<unsigned char> model(data, data + size);
  std::vector<unsigned char> once, twice;
  if (!paddle_infer::MakeImageDimsSymbolic(model, once)) return 0;
  if (!paddle_infer::MakeImageDimsSymbolic(once, twice) || twice != once) std::abort();
  std::vector<std::string> in_a, out_a, in_b, out_b;
  const bool a = paddle_infer::ReadOnnxGraphNames(model, in_a, out_a);
  const bool b = paddle_infer::ReadOnnxGraphNames(once, in_b, out_b);
  if (a != b || in_a != in_b || out_a != out_b) std::abort();
  return 0;
}
