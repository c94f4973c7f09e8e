#pragma once

#include <stdexcept>

namespace paddle_infer {

// A model that cannot be loaded or a run that fails.
class InferenceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace paddle_infer
