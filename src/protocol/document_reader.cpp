#include "protocol/document_reader.h"

#include <cstring>
#include <memory>
#include <utility>

#include <json/reader.h>
#include <json/value.h>

#include "protocol/document_fields.h"
#include "protocol/utf8.h"

namespace Ketrun {

namespace {

// The worker's documents nest four deep; far deeper input is refused before
// the parser's recursion can exhaust the stack.
constexpr int kNestingLimit = 32;

// Far beyond the side of any image the worker decodes, and small enough that
// the sum or difference of two coordinates (a width, one past an edge) never
// overflows an int.
constexpr int kMaxCoordinate = 1 << 30;

// jsoncpp's report spans lines ("* Line 1, Column 9\n  Missing ..."); one
// line reads better inside another message.
std::string OneLine(const std::string& report) {
  std::string line;
  bool space = false;
  for (char c : report) {
    if (c == '\n' || c == '\r' || c == '\t' || c == ' ') {
      space = !line.empty();
      continue;
    }
    if (space) line += ' ';
    space = false;
    line += c;
  }
  if (line.rfind("* ", 0) == 0) line.erase(0, 2);
  return line;
}

bool ParseObject(const std::string& bytes, Json::Value& root, std::string& error) {
  const std::size_t bad = FirstIllFormedUtf8(bytes);
  if (bad != bytes.size()) {
    error = "not UTF-8 (byte " + std::to_string(bad) + ")";
    return false;
  }
  // jsoncpp takes a NUL byte for the end of its input and would read no
  // further; JSON has no place for one outside an escape.
  const std::size_t nul = bytes.find('\0');
  if (nul != std::string::npos) {
    error = "not JSON: a NUL byte at byte " + std::to_string(nul);
    return false;
  }
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  builder["collectComments"] = false;
  builder["skipBom"] = false;
  builder["stackLimit"] = kNestingLimit;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string report;
  bool parsed = false;
  try {
    parsed = reader->parse(bytes.data(), bytes.data() + bytes.size(), &root, &report);
  } catch (const Json::Exception& e) {  // the nesting limit is reported by a throw
    report = e.what();
  }
  if (!parsed) {
    error = "not JSON: " + OneLine(report);
    return false;
  }
  if (!root.isObject()) {
    error = "not a JSON object";
    return false;
  }
  return true;
}

std::string Quoted(const char* name) { return std::string("\"") + name + "\""; }

const Json::Value* Member(const Json::Value& object, const char* name, std::string& error) {
  const Json::Value* value = object.find(name, name + std::strlen(name));
  if (value == nullptr) error = Quoted(name) + " is missing";
  return value;
}

// Integers only: jsoncpp would also take 1.0 or 1e2 as an int.
bool IsInt32(const Json::Value& value) {
  return (value.type() == Json::intValue || value.type() == Json::uintValue) && value.isInt();
}

bool ReadInt32(const Json::Value& object, const char* name, int32_t& out, std::string& error) {
  const Json::Value* value = Member(object, name, error);
  if (value == nullptr) return false;
  if (!IsInt32(*value)) {
    error = Quoted(name) + " is not a 32-bit integer";
    return false;
  }
  out = value->asInt();
  return true;
}

bool ReadText(const Json::Value& object, const char* name, std::string& out, std::string& error) {
  const Json::Value* value = Member(object, name, error);
  if (value == nullptr) return false;
  if (!value->isString()) {
    error = Quoted(name) + " is not a string";
    return false;
  }
  out = value->asString();
  // Well-formed bytes can still escape a lone surrogate ("\udc00").
  if (FirstIllFormedUtf8(out) != out.size()) {
    error = Quoted(name) + " is not UTF-8";
    return false;
  }
  return true;
}

bool IsCoordinate(const Json::Value& value) {
  return IsInt32(value) && value.asInt() >= -kMaxCoordinate && value.asInt() <= kMaxCoordinate;
}

bool ReadPoint(const Json::Value& value, DocumentPoint& point) {
  if (!value.isArray() || value.size() != kCornerCoordinates) return false;
  if (!IsCoordinate(value[0]) || !IsCoordinate(value[1])) return false;
  point.x = value[0].asInt();
  point.y = value[1].asInt();
  return true;
}

bool ReadLine(const Json::Value& entry, DocumentLine& line, std::string& error) {
  if (!entry.isObject()) {
    error = "not an object";
    return false;
  }
  const Json::Value* box = Member(entry, kFieldBox, error);
  if (box == nullptr) return false;
  if (!box->isArray() || box->size() != kBoxCorners) {
    error = Quoted(kFieldBox) + " is not an array of " + std::to_string(kBoxCorners) + " corners";
    return false;
  }
  for (Json::ArrayIndex i = 0; i < kBoxCorners; ++i) {
    if (!ReadPoint((*box)[i], line.box[i])) {
      error = "corner " + std::to_string(i + 1) + " of " + Quoted(kFieldBox) + " is not " +
              std::to_string(kCornerCoordinates) + " integers within +-2^30";
      return false;
    }
  }
  return ReadText(entry, kFieldText, line.text, error);
}

}  // namespace

bool ReadResultDocument(const std::string& bytes, ResultDocument& document, std::string& error) {
  Json::Value root;
  if (!ParseObject(bytes, root, error)) return false;
  int32_t code = 0;
  if (!ReadInt32(root, kFieldErrorCode, code, error)) return false;
  document.error_code = code;
  if (!ReadText(root, kFieldErrorMessage, document.error_message, error)) return false;
  const Json::Value* result = Member(root, kFieldResult, error);
  if (result == nullptr) return false;
  document.lines.clear();
  if (result->isNull()) return true;
  if (!result->isArray()) {
    error = Quoted(kFieldResult) + " is neither null nor an array";
    return false;
  }
  // Grown entry by entry: the first bad one ends the reading, and an array
  // of a million numbers never becomes a million lines first.
  for (Json::ArrayIndex i = 0; i < result->size(); ++i) {
    DocumentLine line;
    if (!ReadLine((*result)[i], line, error)) {
      error = "entry " + std::to_string(i + 1) + " of " + Quoted(kFieldResult) + ": " + error;
      return false;
    }
    document.lines.push_back(std::move(line));
  }
  return true;
}

bool ReadStatusDocument(const std::string& bytes, StatusDocument& document, std::string& error) {
  Json::Value root;
  if (!ParseObject(bytes, root, error)) return false;
  int32_t code = 0;
  if (!ReadInt32(root, kFieldErrorCode, code, error)) return false;
  document.error_code = code;
  return ReadText(root, kFieldErrorMessage, document.error_message, error) &&
         ReadInt32(root, kFieldEngine, document.engine, error) &&
         ReadInt32(root, kFieldPid, document.pid, error) &&
         ReadInt32(root, kFieldTid, document.tid, error);
}

}  // namespace Ketrun
