// The document readers on arbitrary bytes: they always return; what they
// accept keeps to the reader's bounds (UTF-8 texts, corners within +-2^30),
// and what they refuse comes with a one-line reason.

#include <cstddef>
#include <cstdint>
#include <string>

#include "ascii_json.h"
#include "protocol/document_reader.h"
#include "protocol/utf8.h"

namespace {

// 1 << 30 is 1073741824, which still fits in a 32-bit int, as does its negation; both ends are
// accepted.
constexpr int kMaxCoordinate = 1 << 30;

// The offset equals the length only when no ill-formed byte was found, so an empty text passes as
// 0 == 0.
bool Utf8(const std::string& text) { return Ketrun::FirstIllFormedUtf8(text) == text.size(); }

void RequireReason(bool read, const std::string& error) {
  using Ketrun::Fuzzing::Require;
  if (read) return;
  Require(!error.empty(), "a refusal has a reason");
  Require(error.find('\n') == std::string::npos, "the reason is one line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Ketrun::Fuzzing::Require;
  // Built with the explicit size, so that zero bytes inside the input reach the readers too.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string error;

  Ketrun::ResultDocument result;
  const bool result_read = Ketrun::ReadResultDocument(bytes, result, error);
  RequireReason(result_read, error);
  if (result_read) {
    Require(Utf8(result.error_message), "errorMessage is UTF-8");
    for (const auto& line : result.lines) {
      Require(Utf8(line.text), "texts are UTF-8");
      for (const auto& corner : line.box) {
        Require(corner.x >= -kMaxCoordinate && corner.x <= kMaxCoordinate &&
                    corner.y >= -kMaxCoordinate && corner.y <= kMaxCoordinate,
                "corners within bounds");
      }
    }
  }

  // Both readers report through this string. A reason left by the first would otherwise let the
  // second refuse without giving one and still pass RequireReason.
  error.clear();
  Ketrun::StatusDocument status;
  const bool status_read = Ketrun::ReadStatusDocument(bytes, status, error);
  RequireReason(status_read, error);
  if (status_read) Require(Utf8(status.error_message), "errorMessage is UTF-8");
  return 0;
}
