/*
 * Builds a small DICOM file in memory, byte by byte. PutElement encodes one data element on top of
 * PutLittle, and DicomFile strings elements together: preamble, magic, file meta group, then the
 * image attributes and pixels. The declared dimensions and the amount of pixel data are
 * independent inputs.
 */
#include "dicom_file.h"

#include <string>

namespace Ketrun::Testing {

namespace {

// Writes the low byte first: 0x4002 in 2 bytes becomes 02 40. The count must not exceed 4, the
// width of value.
void PutLittle(std::vector<unsigned char>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// One element: tag, VR, length, then the value padded to an even length.
void PutElement(std::vector<unsigned char>& out, uint16_t group, uint16_t element, const char* vr,
                std::vector<unsigned char> value, uint32_t length_mask = 0) {
  if (value.size() % 2 != 0) value.push_back(vr[0] == 'U' && vr[1] == 'I' ? 0 : ' ');
  PutLittle(out, group, 2);
  PutLittle(out, element, 2);
  out.insert(out.end(), vr, vr + 2);
  if (vr[0] == 'O') {  // OB: two reserved bytes, then a 32-bit length
    PutLittle(out, 0, 2);
    PutLittle(out, static_cast<uint32_t>(value.size()), 4);
  } else {
    // The mask alters only the stated length, not the bytes that follow: 2 | 0x4000 declares
    // 0x4002 bytes over a 2-byte value.
    PutLittle(out, static_cast<uint32_t>(value.size()) | length_mask, 2);
  }
  out.insert(out.end(), value.begin(), value.end());
}

std::vector<unsigned char> Text(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<unsigned char> Short(uint16_t value) {
  std::vector<unsigned char> out;
  PutLittle(out, value, 2);
  return out;
}

}  // namespace

std::vector<unsigned char> DicomFile(uint16_t width, uint16_t height, std::size_t pixel_bytes,
                                     bool bad_length) {
  std::vector<unsigned char> meta;
  PutElement(meta, 0x0002, 0x0001, "OB", {0, 1});
  PutElement(meta, 0x0002, 0x0002, "UI", Text("1.2.840.10008.5.1.4.1.1.7"));  // secondary capture
  PutElement(meta, 0x0002, 0x0003, "UI", Text("1.2.3.4"));
  PutElement(meta, 0x0002, 0x0010, "UI", Text("1.2.840.10008.1.2.1"));  // explicit VR little endian

  std::vector<unsigned char> file(128, 0);  // the preamble
  for (const char c : std::string("DICM")) file.push_back(static_cast<unsigned char>(c));
  std::vector<unsigned char> meta_length;
  PutLittle(meta_length, static_cast<uint32_t>(meta.size()), 4);
  // The group length counts the bytes of the meta elements after this one, so meta has to be
  // complete before it is written.
  PutElement(file, 0x0002, 0x0000, "UL", meta_length);
  file.insert(file.end(), meta.begin(), meta.end());
  // From here on elements follow in ascending tag order, as DICOM requires within a data set.
  PutElement(file, 0x0028, 0x0002, "US", Short(1));  // samples per pixel
  PutElement(file, 0x0028, 0x0004, "CS", Text("MONOCHROME2"));
  PutElement(file, 0x0028, 0x0010, "US", Short(height));                      // rows
  PutElement(file, 0x0028, 0x0011, "US", Short(width));                       // columns
  PutElement(file, 0x0028, 0x0100, "US", Short(8));                           // bits allocated
  PutElement(file, 0x0028, 0x0101, "US", Short(8));                           // bits stored
  PutElement(file, 0x0028, 0x0102, "US", Short(7), bad_length ? 0x4000 : 0);  // high bit
  PutElement(file, 0x0028, 0x0103, "US", Short(0));                           // unsigned
  PutElement(file, 0x7FE0, 0x0010, "OB", std::vector<unsigned char>(pixel_bytes, 128));
  return file;
}

}  // namespace Ketrun::Testing
