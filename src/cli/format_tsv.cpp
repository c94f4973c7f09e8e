/*
 * Writes a page as tab-separated rows, one per text line, numbered from 1 on each page.
 */
#include "cli/formats.h"
#include "cli/text_escape.h"

namespace Ketrun::Cli {

std::string TsvHeader() { return "image\tline\tx1\ty1\tx2\ty2\tx3\ty3\tx4\ty4\ttext\n"; }

std::string TsvPage(const Page& page) {
  const std::string image = TsvField(page.image);
  std::string out;
  int number = 0;
  for (const Line& line : page.lines) {
    out += image + "\t" + std::to_string(++number);
    // The header names four points, so the text lands under its heading when the box has four.
    for (const Point& p : line.box) out += "\t" + std::to_string(p.x) + "\t" + std::to_string(p.y);
    out += "\t" + TsvField(line.text) + "\n";
  }
  return out;
}

}  // namespace Ketrun::Cli
