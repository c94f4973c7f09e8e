// The result document builder on arbitrary boxes and texts (texts of any
// bytes, malformed UTF-8 included): always ASCII JSON with one entry per
// box-and-text pair, each text round-tripping when it was valid UTF-8, through
// jsoncpp and through the protocol's document reader alike.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ascii_json.h"
#include "host/result_document.h"
#include "protocol/document_reader.h"
#include "utility/text_box.h"

namespace {

constexpr int kMaxCoordinate = 1 << 30;  // the document reader's bound on corners

// Reads the fuzzer's bytes as a stream of small values.
class Stream {
 public:
  Stream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return static_cast<int32_t>(v);
  }
  std::string Text() {
    const size_t length = Byte() % 64;
    std::string text;
    for (size_t i = 0; i < length && !empty(); ++i) text.push_back(static_cast<char>(Byte()));
    return text;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

bool ValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t n = 0;
    uint32_t code = c;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1, code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, code = c & 0x07;
    } else {
      return false;
    }
    if (n >= text.size() - i) return false;
    for (size_t k = 1; k <= n; ++k) {
      const auto d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      code = (code << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed.
    if ((n == 1 && code < 0x80) || (n == 2 && code < 0x800) || (n == 3 && code < 0x10000) ||
        (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Ketrun::Fuzzing::Require;
  Stream in(data, size);
  const size_t box_count = in.Byte() % 8;
  const size_t text_count = in.Byte() % 8;
  std::vector<Ketrun::TextBox> boxes(box_count);
  for (auto& box : boxes) {
    box.assign(4, std::vector<int>(2));
    for (auto& corner : box) {
      for (int& coordinate : corner) coordinate = in.Int();
    }
  }
  std::vector<std::string> texts;
  for (size_t i = 0; i < text_count; ++i) texts.push_back(in.Text());

  const std::string document = Ketrun::BuildResultDocument(boxes, texts);
  const Json::Value root = Ketrun::Fuzzing::RequireAsciiJson(document);
  const size_t n = std::min(box_count, text_count);
  Require(root["errorCode"].asInt() == (n == 0 ? 2 : 0), "errorCode");
  // The protocol's reader takes what the worker writes, unless a corner is
  // past the reader's bounds (which no image of the worker's reaches).
  bool in_bounds = true;
  for (size_t i = 0; i < n; ++i) {
    for (const auto& corner : boxes[i]) {
      for (int coordinate : corner)
        in_bounds = in_bounds && coordinate >= -kMaxCoordinate && coordinate <= kMaxCoordinate;
    }
  }
  Ketrun::ResultDocument read;
  std::string error;
  Require(Ketrun::ReadResultDocument(document, read, error) == in_bounds,
          "the reader takes the document");
  if (n == 0) {
    Require(root["result"].isNull(), "null result");
    return 0;
  }
  Require(root["result"].size() == n, "one entry per pair");
  Require(!in_bounds || read.lines.size() == n, "the reader sees one line per pair");
  for (Json::ArrayIndex i = 0; i < n; ++i) {
    const Json::Value& entry = root["result"][i];
    for (Json::ArrayIndex k = 0; k < 4; ++k) {
      Require(entry["box"][k][0].asInt() == boxes[i][k][0] &&
                  entry["box"][k][1].asInt() == boxes[i][k][1],
              "corners kept");
      Require(!in_bounds || (read.lines[i].box[k].x == boxes[i][k][0] &&
                             read.lines[i].box[k].y == boxes[i][k][1]),
              "the reader's corners kept");
    }
    if (ValidUtf8(texts[i])) {
      Require(entry["text"].asString() == texts[i], "valid UTF-8 text kept");
      Require(!in_bounds || read.lines[i].text == texts[i], "the reader's text kept");
    }
  }
  return 0;
}
