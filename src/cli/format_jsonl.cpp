/*
 * Builds one page as a single JSON object on a line of its own, each text line carrying its corner
 * points and text.
 */
#include "cli/formats.h"
#include "cli/text_escape.h"

namespace Ketrun::Cli {

std::string JsonlPage(const Page& page) {
  std::string out = "{\"image\":" + JsonString(page.image) +
                    ",\"errorCode\":" + std::to_string(page.error_code) + ",\"lines\":[";
  for (size_t i = 0; i < page.lines.size(); ++i) {
    const Line& line = page.lines[i];
    // A page without text lines skips this loop and gives "lines":[].
    out += i == 0 ? "{\"box\":[" : ",{\"box\":[";
    for (size_t c = 0; c < line.box.size(); ++c) {
      out += (c == 0 ? "[" : ",[") + std::to_string(line.box[c].x) + "," +
             std::to_string(line.box[c].y) + "]";
    }
    out += "],\"text\":" + JsonString(line.text) + "}";
  }
  return out + "]}\n";
}

}  // namespace Ketrun::Cli
