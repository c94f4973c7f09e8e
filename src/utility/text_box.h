#pragma once

#include <vector>

namespace Ketrun {

// One detected text region: four corners, each an (x, y) pair of integer
// pixel coordinates, clockwise from the top-left corner once detection is
// finished.
using TextBox = std::vector<std::vector<int>>;

}  // namespace Ketrun
