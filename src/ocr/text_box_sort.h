#pragma once

#include <vector>

#include "utility/text_box.h"

namespace Ketrun {

// Puts boxes into reading order: by the top-left corner's y, then x; then one
// pass that swaps neighbours whose top-left corners lie less than 10 pixels
// apart in y and stand right to left.
void SortTextBoxes(std::vector<TextBox>& boxes);

}  // namespace Ketrun
