#pragma once

#include <array>
#include <string>
#include <vector>

namespace Ketrun::Cli {

struct Point {
  int x = 0;
  int y = 0;
};

// One line of text: its four corners as the worker gave them (clockwise from
// the top-left, image pixels) and its text, UTF-8.
struct Line {
  std::array<Point, 4> box;
  std::string text;
};

// The axis-aligned rectangle around a box: left, top, and right, bottom one
// past the last pixel the box touches.
struct BoundingBox {
  int left = 0, top = 0, right = 0, bottom = 0;
};
BoundingBox BoundsOf(const Line& line);

// Everything the output formats know about one image.
struct Page {
  std::string image;     // the input as named on the command line ("-": standard input)
  std::string document;  // the worker's result document, exactly as written
  int error_code = 0;
  std::string error_message;
  std::vector<Line> lines;  // in the document's (reading) order
  // Filled only for the formats that need them (FormatNeeds below).
  int width = 0, height = 0;
  std::vector<unsigned char> picture;  // the image encoded in a form browsers show
  std::string picture_type;            // its MIME type
};

// Reads a result document into `page` (error_code, error_message, lines). False, with
// `error` set, when it is not a result document of the expected shape.
bool ParseResultDocument(const std::string& document, Page& page, std::string& error);

}  // namespace Ketrun::Cli
