#include "host/image_size.h"

#include <cctype>
#include <cstring>
#include <string>

namespace Ketrun {

namespace {

// Bounds-checked reads of the encoded bytes: any read past the end fails.
class Bytes {
 public:
  Bytes(const unsigned char* data, std::size_t length) : data_(data), length_(length) {}

  std::size_t length() const { return length_; }
  bool Has(std::size_t at, std::size_t count) const {
    return at <= length_ && count <= length_ - at;
  }
  bool Starts(std::size_t at, const char* text) const {
    return Starts(at, text, std::strlen(text));
  }
  bool Starts(std::size_t at, const char* text, std::size_t n) const {
    return Has(at, n) && std::memcmp(data_ + at, text, n) == 0;
  }
  unsigned char At(std::size_t at) const { return data_[at]; }

  // Unsigned integers of `bytes` bytes, big- or little-endian.
  bool Big(std::size_t at, int bytes, uint64_t& value) const {
    if (!Has(at, static_cast<std::size_t>(bytes))) return false;
    value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | data_[at + static_cast<std::size_t>(i)];
    return true;
  }
  bool Little(std::size_t at, int bytes, uint64_t& value) const {
    if (!Has(at, static_cast<std::size_t>(bytes))) return false;
    value = 0;
    for (int i = bytes - 1; i >= 0; --i)
      value = (value << 8) | data_[at + static_cast<std::size_t>(i)];
    return true;
  }
  bool Get(bool big_endian, std::size_t at, int bytes, uint64_t& value) const {
    return big_endian ? Big(at, bytes, value) : Little(at, bytes, value);
  }

 private:
  const unsigned char* data_;
  std::size_t length_;
};

bool Set(ImageSize& size, uint64_t width, uint64_t height) {
  size.width = width;
  size.height = height;
  return true;
}

bool Png(const Bytes& b, ImageSize& size) {
  // Signature, then the IHDR chunk: length, "IHDR", width, height.
  if (!b.Starts(0, "\x89PNG\r\n\x1a\n") || !b.Starts(12, "IHDR")) return false;
  uint64_t width = 0, height = 0;
  return b.Big(16, 4, width) && b.Big(20, 4, height) && Set(size, width, height);
}

bool Jpeg(const Bytes& b, ImageSize& size) {
  // SOI and the first marker's 0xFF: the decoder's signature.
  if (!b.Starts(0, "\xFF\xD8\xFF")) return false;
  std::size_t at = 2;
  for (;;) {
    // Bytes before a marker are skipped, as the decoder skips them.
    while (b.Has(at, 1) && b.At(at) != 0xFF) ++at;
    if (!b.Has(at, 2)) return false;
    while (b.Has(at + 1, 1) && b.At(at + 1) == 0xFF) ++at;  // fill bytes
    if (!b.Has(at + 1, 1)) return false;
    const unsigned char marker = b.At(at + 1);
    at += 2;
    // Markers without a segment: TEM and RST0..7. 0xFF 0x00 is a stuffed data byte, not a
    // marker: the decoder skips it with the other bytes before the next marker.
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD9 || marker == 0xDA) return false;  // end of image or scan before a frame
    uint64_t segment = 0;
    if (!b.Big(at, 2, segment) || segment < 2) return false;
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // Length, precision, height, width.
      uint64_t height = 0, width = 0;
      return b.Big(at + 3, 2, height) && b.Big(at + 5, 2, width) && Set(size, width, height);
    }
    at += static_cast<std::size_t>(segment);
  }
}

bool Bmp(const Bytes& b, ImageSize& size) {
  if (!b.Starts(0, "BM")) return false;
  uint64_t header = 0;
  if (!b.Little(14, 4, header)) return false;
  uint64_t width = 0, height = 0;
  if (header == 12) {  // OS/2 core header: 16-bit sizes
    return b.Little(18, 2, width) && b.Little(20, 2, height) && Set(size, width, height);
  }
  if (!b.Little(18, 4, width) || !b.Little(22, 4, height)) return false;
  // Signed; a negative height is a top-down image.
  const auto signed_width = static_cast<int32_t>(static_cast<uint32_t>(width));
  const auto signed_height = static_cast<int32_t>(static_cast<uint32_t>(height));
  const auto magnitude = [](int32_t v) {
    return v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  };
  return Set(size, magnitude(signed_width), magnitude(signed_height));
}

bool Tiff(const Bytes& b, ImageSize& size) {
  bool big_endian;
  if (b.Starts(0, "II")) {
    big_endian = false;
  } else if (b.Starts(0, "MM")) {
    big_endian = true;
  } else {
    return false;
  }
  uint64_t version = 0;
  if (!b.Get(big_endian, 2, 2, version) || (version != 42 && version != 43)) return false;
  const bool big_tiff = version == 43;
  uint64_t ifd = 0;
  if (!b.Get(big_endian, big_tiff ? 8 : 4, big_tiff ? 8 : 4, ifd) || ifd > b.length()) return false;
  const auto at0 = static_cast<std::size_t>(ifd);
  uint64_t count = 0;
  if (!b.Get(big_endian, at0, big_tiff ? 8 : 2, count)) return false;
  const std::size_t entry_size = big_tiff ? 20 : 12;
  const std::size_t first = at0 + (big_tiff ? 8 : 2);
  if (count > b.length() / entry_size ||
      !b.Has(first, static_cast<std::size_t>(count) * entry_size)) {
    return false;
  }
  uint64_t width = 0, height = 0;
  bool have_width = false, have_height = false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = first + i * entry_size;
    uint64_t tag = 0, type = 0;
    b.Get(big_endian, entry, 2, tag);
    b.Get(big_endian, entry + 2, 2, type);
    if (tag != 256 && tag != 257) continue;
    // The decoder keeps the first of a repeated tag.
    if (tag == 256 ? have_width : have_height) continue;
    // The value sits in the entry: SHORT (3) or LONG (4); BigTIFF also LONG8 (16).
    const std::size_t value_at = entry + (big_tiff ? 12 : 8);
    uint64_t value = 0;
    if (type == 3) {
      b.Get(big_endian, value_at, 2, value);
    } else if (type == 4) {
      b.Get(big_endian, value_at, 4, value);
    } else if (type == 16 && big_tiff) {
      b.Get(big_endian, value_at, 8, value);
    } else {
      return false;
    }
    (tag == 256 ? width : height) = value;
    (tag == 256 ? have_width : have_height) = true;
  }
  return have_width && have_height && Set(size, width, height);
}

bool WebP(const Bytes& b, ImageSize& size) {
  if (!b.Starts(0, "RIFF") || !b.Starts(8, "WEBP")) return false;
  const std::size_t data = 20;  // behind the first chunk's tag and length
  uint64_t width = 0, height = 0;
  if (b.Starts(12, "VP8 ")) {
    // Frame tag (3 bytes), start code 9d 01 2a, then 14-bit width and height.
    if (!b.Has(data, 10) || b.At(data + 3) != 0x9D || b.At(data + 4) != 0x01 ||
        b.At(data + 5) != 0x2A) {
      return false;
    }
    b.Little(data + 6, 2, width);
    b.Little(data + 8, 2, height);
    return Set(size, width & 0x3FFF, height & 0x3FFF);
  }
  if (b.Starts(12, "VP8L")) {
    // Signature 0x2f, then 14 bits of width - 1 and 14 bits of height - 1.
    uint64_t bits = 0;
    if (!b.Has(data, 1) || b.At(data) != 0x2F || !b.Little(data + 1, 4, bits)) return false;
    return Set(size, (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
  }
  if (b.Starts(12, "VP8X")) {
    // Flags (4 bytes), then 24 bits of canvas width - 1 and of height - 1.
    if (!b.Little(data + 4, 3, width) || !b.Little(data + 7, 3, height)) return false;
    return Set(size, width + 1, height + 1);
  }
  return false;
}

// The ASCII headers: PBM/PGM/PPM, PAM and PFM.
class Text {
 public:
  Text(const Bytes& b, std::size_t at) : b_(b), at_(at) {}

  // Skips white space and, where allowed, comments from '#' to the line end.
  void Skip(bool comments) {
    while (b_.Has(at_, 1)) {
      const unsigned char c = b_.At(at_);
      if (std::isspace(c)) {
        ++at_;
      } else if (comments && c == '#') {
        // A comment ends at a carriage return too, as the image library reads it.
        while (b_.Has(at_, 1) && b_.At(at_) != '\n' && b_.At(at_) != '\r') ++at_;
      } else {
        return;
      }
    }
  }
  bool Number(uint64_t& value) {
    Skip(true);
    int digits = 0;
    value = 0;
    while (b_.Has(at_, 1) && std::isdigit(b_.At(at_)) && digits < 12) {
      value = value * 10 + static_cast<uint64_t>(b_.At(at_++) - '0');
      ++digits;
    }
    // A number cut off by the end of the bytes may have lost digits. The
    // character that ends it, whatever it is, goes with it, as the image
    // library reads these headers.
    if (digits == 0 || digits >= 12 || !b_.Has(at_, 1)) return false;
    ++at_;
    return true;
  }
  // A PFM header's number as the image library reads it: the whole token up
  // to the next white space, converted as atoi does (a leading sign, then
  // digits up to the first other character), so that "1;2" is 1 and not 1
  // followed by 2. False for a token with no digits, a negative value, or a
  // token cut off by the end of the bytes.
  bool Token(uint64_t& value) {
    Skip(false);
    const std::size_t start = at_;
    while (b_.Has(at_, 1) && !std::isspace(b_.At(at_))) {
      if (at_ - start >= kLongestToken) return false;
      ++at_;
    }
    if (!b_.Has(at_, 1)) return false;
    std::size_t i = start;
    bool negative = false;
    if (i < at_ && (b_.At(i) == '+' || b_.At(i) == '-')) negative = b_.At(i++) == '-';
    int digits = 0;
    value = 0;
    for (; i < at_ && std::isdigit(b_.At(i)) && digits < 12; ++i, ++digits) {
      value = value * 10 + static_cast<uint64_t>(b_.At(i) - '0');
    }
    if (digits == 0 || digits >= 12 || (negative && value != 0)) return false;
    ++at_;
    return true;
  }
  // The next line, without its line feed; false at the end of the bytes.
  bool Line(std::string& line, std::size_t longest) {
    line.clear();
    while (b_.Has(at_, 1) && b_.At(at_) != '\n') {
      if (line.size() >= longest) return false;
      line.push_back(static_cast<char>(b_.At(at_++)));
    }
    if (!b_.Has(at_, 1)) return false;
    ++at_;
    return true;
  }

 private:
  static constexpr std::size_t kLongestToken = 64;
  const Bytes& b_;
  std::size_t at_;
};

// The kind letter of a PBM/PGM/PPM (1-6), PAM (7) or PFM (F, f) file, which
// begins "P", that letter, white space; 0 for other bytes.
unsigned char NetpbmKind(const Bytes& b) {
  if (!b.Has(0, 3) || b.At(0) != 'P' || !std::isspace(b.At(2))) return 0;
  const unsigned char kind = b.At(1);
  return (kind >= '1' && kind <= '7') || kind == 'F' || kind == 'f' ? kind : 0;
}

bool IsPfm(const Bytes& b) {
  const unsigned char kind = NetpbmKind(b);
  return kind == 'F' || kind == 'f';
}

bool Netpbm(const Bytes& b, ImageSize& size) {
  const unsigned char kind = NetpbmKind(b);
  if (kind == 0) return false;
  uint64_t width = 0, height = 0;
  if (kind >= '1' && kind <= '6') {
    Text text(b, 2);
    return text.Number(width) && text.Number(height) && Set(size, width, height);
  }
  if (kind == 'F' || kind == 'f') {
    Text text(b, 2);
    return text.Token(width) && text.Token(height) && Set(size, width, height);
  }
  if (kind != '7') return false;
  // PAM: lines of "KEY value" up to ENDHDR.
  Text text(b, 3);
  std::string line;
  bool have_width = false, have_height = false;
  for (int lines = 0; lines < 64 && text.Line(line, 256); ++lines) {
    if (line == "ENDHDR") break;
    line.push_back('\n');  // ends the number at the line's end
    const Bytes bytes(reinterpret_cast<const unsigned char*>(line.data()), line.size());
    for (const char* key : {"WIDTH", "HEIGHT"}) {
      const std::size_t n = std::strlen(key);
      if (line.compare(0, n, key) != 0 || line.size() == n ||
          !std::isspace(static_cast<unsigned char>(line[n]))) {
        continue;
      }
      Text value(bytes, n);
      uint64_t v = 0;
      if (!value.Number(v)) return false;
      if (key[0] == 'W') {
        width = v;
        have_width = true;
      } else {
        height = v;
        have_height = true;
      }
    }
  }
  return have_width && have_height && Set(size, width, height);
}

bool SunRaster(const Bytes& b, ImageSize& size) {
  if (!b.Starts(0, "\x59\xA6\x6A\x95")) return false;
  uint64_t width = 0, height = 0;
  return b.Big(4, 4, width) && b.Big(8, 4, height) && Set(size, width, height);
}

bool Radiance(const Bytes& b, ImageSize& size) {
  if (!b.Starts(0, "#?RADIANCE") && !b.Starts(0, "#?RGBE")) return false;
  // Header lines up to an empty one, then the resolution: "-Y h +X w" (the
  // signs and the order of X and Y may differ).
  Text text(b, 0);
  std::string line;
  for (int lines = 0;; ++lines) {
    if (lines > 256 || !text.Line(line, 4096)) return false;
    if (line.empty()) break;
  }
  if (!text.Line(line, 64)) return false;
  line.push_back('\n');  // ends the number at the line's end
  const Bytes bytes(reinterpret_cast<const unsigned char*>(line.data()), line.size());
  uint64_t first = 0, second = 0;
  if (line.size() < 2 || (line[0] != '-' && line[0] != '+')) return false;
  const char first_axis = line[1];
  Text numbers(bytes, 2);
  if (!numbers.Number(first)) return false;
  const std::size_t axis = line.find_first_of("XY", 2);
  if (axis == std::string::npos || line[axis] == first_axis) return false;
  Text rest(bytes, axis + 1);
  if (!rest.Number(second)) return false;
  return first_axis == 'Y' ? Set(size, second, first) : Set(size, first, second);
}

bool Jpeg2000(const Bytes& b, ImageSize& size) {
  // A bare codestream: SOC, then SIZ with the reference grid and its offset.
  if (b.Has(0, 4) && b.At(0) == 0xFF && b.At(1) == 0x4F && b.At(2) == 0xFF && b.At(3) == 0x51) {
    uint64_t x = 0, y = 0, x0 = 0, y0 = 0;
    if (!b.Big(8, 4, x) || !b.Big(12, 4, y) || !b.Big(16, 4, x0) || !b.Big(20, 4, y0)) return false;
    if (x0 > x || y0 > y) return false;
    return Set(size, x - x0, y - y0);
  }
  // JP2: boxes of (length, type); the header box jp2h holds ihdr (height, width).
  if (!b.Starts(0, "\0\0\0\x0cjP  \r\n\x87\n", 12)) return false;
  std::size_t at = 0;
  std::size_t end = b.length();
  bool in_header = false;
  for (int boxes = 0; boxes < 64 && b.Has(at, 8); ++boxes) {
    uint64_t length = 0;
    b.Big(at, 4, length);
    std::size_t header = 8;
    if (length == 1) {
      if (!b.Big(at + 8, 8, length)) return false;
      header = 16;
    } else if (length == 0) {
      length = end - at;
    }
    if (length < header || length > end - at) return false;
    // The decoder takes the size from the ihdr inside jp2h and skips one
    // anywhere else, so only that one may announce the size.
    if (in_header && b.Starts(at + 4, "ihdr")) {
      uint64_t height = 0, width = 0;
      return b.Big(at + header, 4, height) && b.Big(at + header + 4, 4, width) &&
             Set(size, width, height);
    }
    if (!in_header && b.Starts(at + 4, "jp2h")) {
      in_header = true;
      end = at + static_cast<std::size_t>(length);  // descend into the header box
      at += header;
      continue;
    }
    at += static_cast<std::size_t>(length);
  }
  return false;
}

// DICOM files carry "DICM" behind a 128-byte preamble.
constexpr std::size_t kDicomPreamble = 128;

}  // namespace

bool HasImageSignature(const unsigned char* data, std::size_t length) {
  if (data == nullptr) return false;
  const Bytes b(data, length);
  const bool netpbm = NetpbmKind(b) != 0;
  return b.Starts(0, "\x89PNG\r\n\x1a\n") || b.Starts(0, "\xFF\xD8\xFF") || b.Starts(0, "BM") ||
         b.Starts(0, "II*\0", 4) || b.Starts(0, "MM\0*", 4) || b.Starts(0, "II+\0", 4) ||
         b.Starts(0, "MM\0+", 4) || (b.Starts(0, "RIFF") && b.Starts(8, "WEBP")) || netpbm ||
         b.Starts(0, "\x59\xA6\x6A\x95") || b.Starts(0, "#?RADIANCE") || b.Starts(0, "#?RGBE") ||
         b.Starts(0, "\xFF\x4F\xFF\x51") || b.Starts(0, "\0\0\0\x0cjP  \r\n\x87\n", 12);
}

const char* UnsafeImageFormat(const unsigned char* data, std::size_t length) {
  if (data == nullptr) return nullptr;
  const Bytes b(data, length);
  if (b.Starts(kDicomPreamble, "DICM")) return "DICOM";
  if (b.Starts(0, "#?RADIANCE") || b.Starts(0, "#?RGBE")) return "Radiance HDR";
  if (IsPfm(b)) return "PFM";
  return nullptr;
}

bool ReadImageSize(const unsigned char* data, std::size_t length, ImageSize& size) {
  if (data == nullptr) return false;
  const Bytes b(data, length);
  return Png(b, size) || Jpeg(b, size) || Bmp(b, size) || Tiff(b, size) || WebP(b, size) ||
         Netpbm(b, size) || SunRaster(b, size) || Radiance(b, size) || Jpeg2000(b, size);
}

}  // namespace Ketrun
