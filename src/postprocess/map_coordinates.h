#pragma once

namespace Ketrun {

// Converts one corner coordinate from mask to map coordinates: value / mask
// extent * map extent in single precision (divide first), rounded half away
// from zero, then clamped to [0, map_extent]. The upper bound is the extent
// itself, one past the last pixel.
int ToMapCoordinate(float value, int mask_extent, int map_extent);

}  // namespace Ketrun
