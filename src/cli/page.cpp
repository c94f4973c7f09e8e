#include "cli/page.h"

#include <algorithm>
#include <climits>

namespace Ketrun::Cli {

BoundingBox BoundsOf(const Line& line) {
  BoundingBox box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (const Point& p : line.box) {
    box.left = std::min(box.left, p.x);
    box.top = std::min(box.top, p.y);
    box.right = std::max(box.right, p.x);
    box.bottom = std::max(box.bottom, p.y);
  }
  // Corners are pixel positions; the rectangle ends behind the last pixel.
  box.right += 1;
  box.bottom += 1;
  return box;
}

}  // namespace Ketrun::Cli
