#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Ketrun::Testing {

// A DICOM file (explicit VR, little endian) of one 8-bit grey frame that
// declares `width` x `height` pixels and carries `pixel_bytes` bytes of
// mid-grey: a few hundred bytes whatever size it declares. With `bad_length`,
// the length of its High Bit element is 0x4002 instead of 2, a file the
// image library's DICOM reader ends the process on.
std::vector<unsigned char> DicomFile(uint16_t width, uint16_t height, std::size_t pixel_bytes,
                                     bool bad_length = false);

}  // namespace Ketrun::Testing
