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

// True when the bytes begin with the signature of one of the formats above:
// the image library would take them for an image of that format, even when
// ReadImageSize finds no size in them (its decoders accept headers that
// ReadImageSize does not).
bool HasImageSignature(const unsigned char* data, std::size_t length);

// The name of a format that the image library decodes but that is not to be
// handed to it, when the bytes begin as a file of that format does; else
// nullptr. "DICOM" ("DICM" behind a 128-byte preamble): the library's DICOM
// reader aborts the process on some malformed files. "Radiance HDR": its
// reader leaves a file open for every malformed file it is given. "PFM": its
// reader reads from a file only, so the library copies the bytes into a file
// in the temporary folder, and leaves that copy behind whenever it refuses the
// header's size (a width or height of 0, or over its own limits).
const char* UnsafeImageFormat(const unsigned char* data, std::size_t length);

}  // namespace Ketrun
