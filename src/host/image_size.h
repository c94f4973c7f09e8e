#pragma once

#include <cstddef>
#include <cstdint>

namespace Ketrun {

struct ImageSize {
  uint64_t width = 0;
  uint64_t height = 0;
};

// Reads the pixel dimensions of an encoded image from its header alone, for
// the formats the image library decodes: PNG, JPEG, BMP, TIFF and BigTIFF
// (first image), WebP (lossy, lossless, extended), PBM/PGM/PPM, PAM, PFM, Sun
// raster, Radiance HDR and JPEG 2000 (codestream or JP2). False when the bytes
// are none of these or their header is cut short or malformed; nothing is
// decoded and nothing outside `data[0, length)` is read.
bool ReadImageSize(const unsigned char* data, std::size_t length, ImageSize& size);

}  // namespace Ketrun
