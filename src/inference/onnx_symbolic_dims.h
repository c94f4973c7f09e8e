#pragma once

#include <vector>

namespace paddle_infer {

// Rewrites a serialised ONNX model so that a runtime which holds a graph to
// its declared shapes accepts any image size: every graph input (weights
// excepted) of rank 3 or more keeps its first two dimensions (batch and
// channels) and gets symbolic ones for the rest (height, width); every
// graph output keeps its batch dimension and gets symbolic ones for the
// rest; the graph's intermediate shape annotations, which hold the sizes the
// model was exported at, are dropped. Everything else is copied byte for
// byte. Dimensions that are symbolic already stay as they are. False when
// the bytes are not a well-formed model.
bool MakeImageDimsSymbolic(const std::vector<unsigned char>& model,
                           std::vector<unsigned char>& rewritten);

}  // namespace paddle_infer
