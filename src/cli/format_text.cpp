/*
 * Writes a page as plain text, one recognised line per output line.
 */
#include "cli/formats.h"
#include "cli/text_escape.h"

namespace Ketrun::Cli {

std::string TextPage(const Page& page) {
  std::string out;
  for (const Line& line : page.lines) out += ValidUtf8(line.text) + "\n";
  return out;
}

}  // namespace Ketrun::Cli
