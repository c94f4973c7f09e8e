/*
 * Scales a mask coordinate to the map, rounds it and clamps it to 0 through `map_extent`
 * inclusive: 33 of 100 on an extent of 50 gives 16.5, hence 17.
 */
#include "postprocess/map_coordinates.h"

#include <algorithm>
#include <cmath>

namespace Ketrun {

int ToMapCoordinate(float value, int mask_extent, int map_extent) {
  const float scaled = value / static_cast<float>(mask_extent) * static_cast<float>(map_extent);
  const float rounded = std::roundf(scaled);
  const float upper = static_cast<float>(map_extent);
  const float clamped = rounded > upper ? upper : std::max(rounded, 0.0f);
  return static_cast<int>(clamped);
}

}  // namespace Ketrun
