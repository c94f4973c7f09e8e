#pragma once

#include <string>
#include <vector>

#include "protocol/document_reader.h"

namespace Ketrun::Cli {

// The corners and the text of one line, as the worker's document gave them.
using Point = DocumentPoint;
using Line = DocumentLine;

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
  // What the document says: errorCode, errorMessage and the lines in the
  // document's (reading) order.
  int error_code = 0;
  std::string error_message;
  std::vector<Line> lines;
  // Filled only for the formats that need them (FormatNeeds below).
  int width = 0, height = 0;
  std::vector<unsigned char> picture;  // the image encoded in a form browsers show
  std::string picture_type;            // its MIME type
};

}  // namespace Ketrun::Cli
