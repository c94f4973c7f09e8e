#pragma once

#include <string>
#include <vector>

namespace paddle_infer {

// Names of a serialised ONNX model's graph inputs (without those that are
// initialisers, i.e. weights) and outputs, in graph order. False when the
// bytes are not a well-formed model.
bool ReadOnnxGraphNames(const std::vector<unsigned char>& model, std::vector<std::string>& inputs,
                        std::vector<std::string>& outputs);

}  // namespace paddle_infer
