/*
 * Turns the worker's JSON result into a Page and computes pixel rectangles for its lines.
 * ParseResultDocument checks the outer shape first, then hands each result entry to ReadLine,
 * which reads the four corners through ReadPoint. The first mismatch ends the parse with a message
 * in error; page may be partly filled by then, so use it only after a return of true.
 */
#include <algorithm>
#include <climits>
#include <memory>

#include <json/json.h>

#include "cli/page.h"

namespace Ketrun::Cli {

BoundingBox BoundsOf(const Line& line) {
  // The extreme starting values make the first corner replace all four sides. Corners (10,5),
  // (30,5), (30,12), (10,12) give left 10, top 5, right 31, bottom 13.
  BoundingBox box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (const Point& p : line.box) {
    box.left = std::min(box.left, p.x);
    box.top = std::min(box.top, p.y);
    box.right = std::max(box.right, p.x);
    box.bottom = std::max(box.bottom, p.y);
  }
  // Corners are pixel positions; the rectangle ends behind the last pixel.
  box.right += 1;
  box.bottom += 1;
  return box;
}

namespace {

bool ReadPoint(const Json::Value& value, Point& point) {
  // isInt() also refuses numbers outside int's range, so asInt() cannot fail here.
  if (!value.isArray() || value.size() != 2 || !value[0].isInt() || !value[1].isInt()) return false;
  point.x = value[0].asInt();
  point.y = value[1].asInt();
  return true;
}

bool ReadLine(const Json::Value& entry, Line& line) {
  if (!entry.isObject()) return false;
  const Json::Value& box = entry["box"];
  const Json::Value& text = entry["text"];
  if (!box.isArray() || box.size() != 4 || !text.isString()) return false;
  for (Json::ArrayIndex i = 0; i < 4; ++i) {
    if (!ReadPoint(box[i], line.box[i])) return false;
  }
  line.text = text.asString();
  return true;
}

}  // namespace

bool ParseResultDocument(const std::string& document, Page& page, std::string& error) {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string parse_error;
  if (!reader->parse(document.data(), document.data() + document.size(), &root, &parse_error)) {
    error = "the worker's document is not JSON: " + parse_error;
    return false;
  }
  // JsonCpp allows a lookup by member name only on an object or null, so this test must come
  // before the lookups below.
  if (!root.isObject()) {
    error = "the worker's document is not a result document";
    return false;
  }
  const Json::Value& code = root["errorCode"];
  const Json::Value& result = root["result"];
  // A missing key reads as null: without errorCode the document is refused, without result it has
  // no lines.
  if (!code.isInt() || !(result.isNull() || result.isArray())) {
    error = "the worker's document is not a result document";
    return false;
  }
  page.error_code = code.asInt();
  page.error_message = root["errorMessage"].isString() ? root["errorMessage"].asString() : "";
  page.lines.clear();
  if (result.isArray()) {
    page.lines.resize(result.size());
    for (Json::ArrayIndex i = 0; i < result.size(); ++i) {
      if (!ReadLine(result[i], page.lines[i])) {
        error = "entry " + std::to_string(i + 1) + " of the worker's document is malformed";
        return false;
      }
    }
  }
  return true;
}

}  // namespace Ketrun::Cli
