/*
 * Sorts boxes by their top-left corners, then evens out small height differences between
 * neighbours.
 */
#include "ocr/text_box_sort.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace Ketrun {

void SortTextBoxes(std::vector<TextBox>& boxes) {
  if (boxes.empty()) return;
  std::sort(boxes.begin(), boxes.end(), [](const TextBox& a, const TextBox& b) {
    return a[0][1] < b[0][1] || (a[0][1] == b[0][1] && a[0][0] < b[0][0]);
  });
  for (size_t i = 0; i + 1 < boxes.size(); ++i) {
    // Corners (200, 100) and (50, 105) swap; with y 110 they would not. The box moved back is
    // compared again next, so it can travel several places.
    if (std::abs(boxes[i + 1][0][1] - boxes[i][0][1]) < 10 && boxes[i + 1][0][0] < boxes[i][0][0]) {
      std::swap(boxes[i], boxes[i + 1]);
    }
  }
}

}  // namespace Ketrun
