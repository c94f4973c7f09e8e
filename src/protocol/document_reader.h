#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Reading the worker's documents (document_fields.h) from bytes that are not
// trusted: whatever the bytes, the readers return, and when the bytes are not
// a document of the expected shape they say what is wrong instead.
//
// Accepted: any JSON spacing and member order; members beyond those listed in
// document_fields.h, which are ignored. Refused: bytes that are not UTF-8 or
// not one JSON object (a byte order mark, NUL bytes, trailing bytes other
// than white space, repeated member names, trailing commas and comments
// included; jsoncpp lets a comment pass only between an object's members),
// nesting deeper than 32, a listed member that is missing or of
// another type, numbers that are not integers, integers outside int32,
// coordinates outside +-2^30, and texts that decode to ill-formed UTF-8 (a
// lone surrogate escape).
namespace Ketrun {

struct DocumentPoint {
  int x = 0;
  int y = 0;
};

// One line of a result document: its four corners as the worker gave them
// (clockwise from the top-left, image pixels) and its text, UTF-8.
struct DocumentLine {
  std::array<DocumentPoint, 4> box;
  std::string text;
};

struct ResultDocument {
  int error_code = 0;               // "errorCode" (kResultOk, kResultEmpty, kResultFailed, ...)
  std::string error_message;        // "errorMessage", UTF-8
  std::vector<DocumentLine> lines;  // "result" in the document's (reading) order; empty for null
};

struct StatusDocument {
  int error_code = 0;  // kStatusReady or kStatusStartFailed
  std::string error_message;
  int32_t engine = 0;
  int32_t pid = 0;
  int32_t tid = 0;
};

// Read `bytes` as a result or status document into `document`. False, with
// `error` set to a one-line reason, when they are not one; `document` is then
// left in an unspecified but valid state.
bool ReadResultDocument(const std::string& bytes, ResultDocument& document, std::string& error);
bool ReadStatusDocument(const std::string& bytes, StatusDocument& document, std::string& error);

}  // namespace Ketrun
