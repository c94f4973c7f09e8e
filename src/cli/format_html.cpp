// A page a person opens in a browser: the image at its own size, every box
// drawn over it as the worker draws them (green outlines), and every text as
// real text laid over its box, so that it can be searched, selected and
// copied. Everything, the image included, is inside the one file.

#include <cmath>
#include <cstdio>

#include "cli/formats.h"
#include "cli/text_escape.h"

namespace Ketrun::Cli {

namespace {

// Share of a box's height taken by its text's font size.
constexpr double kFontToBoxHeight = 0.8;
constexpr double kDegreesPerRadian = 57.29577951308232;

std::string Base64(const std::vector<unsigned char>& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t left = bytes.size() - i;
    const unsigned v =
        (bytes[i] << 16) | (left > 1 ? bytes[i + 1] << 8 : 0) | (left > 2 ? bytes[i + 2] : 0);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += left > 1 ? kDigits[(v >> 6) & 63] : '=';
    out += left > 2 ? kDigits[v & 63] : '=';
  }
  return out;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.2f", value);
  return text;
}

double Distance(const Point& a, const Point& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// The text of one line as an element over its box: placed at the top-left
// corner, as wide as the top edge and as high as the left edge, turned like
// the top edge.
std::string LineElement(const Line& line) {
  const Point& a = line.box[0];
  const double width = Distance(a, line.box[1]);
  const double height = Distance(a, line.box[3]);
  const double angle = std::atan2(line.box[1].y - a.y, line.box[1].x - a.x) * kDegreesPerRadian;
  std::string style = "left:" + std::to_string(a.x) + "px;top:" + std::to_string(a.y) +
                      "px;width:" + Number(width) + "px;height:" + Number(height) +
                      "px;font-size:" + Number(height * kFontToBoxHeight) + "px";
  if (angle != 0.0) style += ";transform:rotate(" + Number(angle) + "deg)";
  return "<div class=\"line\" style=\"" + style + "\"><span>" + XmlEscaped(line.text) +
         "</span></div>\n";
}

}  // namespace

std::string HtmlBegin() {
  return R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="generator" content="ketrun-ocr">
<title>ketrun-ocr</title>
<style>
body{margin:0;background:#2e2e2e;color:#ddd;font:14px sans-serif}
#see-through{margin:12px 4px 12px 16px}
label{user-select:none}
.page{margin:0 16px 24px}
.page h2{font-size:14px;font-weight:normal;margin:0 0 6px}
.sheet{position:relative;display:inline-block;vertical-align:top}
.sheet img{display:block}
.sheet svg{position:absolute;left:0;top:0;pointer-events:none}
.sheet polygon{fill:none;stroke:#00ff00;stroke-width:2}
.line{position:absolute;box-sizing:border-box;transform-origin:0 0;white-space:pre;line-height:1;
  display:flex;align-items:center;overflow:visible;color:#000;background:rgba(255,255,255,.75);
  font-family:sans-serif}
.line>span{display:inline-block;transform-origin:0 50%}
#see-through:checked~.page .line{color:transparent;background:none}
</style>
</head>
<body>
<input type="checkbox" id="see-through"><label for="see-through">show the image under the texts (they stay selectable)</label>
)";
}

std::string HtmlPage(const Page& page, int number) {
  const std::string w = std::to_string(page.width), h = std::to_string(page.height);
  std::string out = "<section class=\"page\" id=\"page_" + std::to_string(number) + "\">\n<h2>" +
                    XmlEscaped(page.image) + " &#8212; " + std::to_string(page.lines.size()) +
                    (page.lines.size() == 1 ? " line" : " lines") +
                    "</h2>\n<div class=\"sheet\">\n";
  out += "<img alt=\"" + XmlEscaped(page.image) + "\" width=\"" + w + "\" height=\"" + h +
         "\" src=\"data:" + page.picture_type + ";base64," + Base64(page.picture) + "\">\n";
  out += "<svg width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h + "\">";
  for (const Line& line : page.lines) {
    out += "<polygon points=\"";
    for (const Point& p : line.box) out += std::to_string(p.x) + "," + std::to_string(p.y) + " ";
    out += "\"/>";
  }
  out += "</svg>\n";
  for (const Line& line : page.lines) out += LineElement(line);
  return out + "</div>\n</section>\n";
}

std::string HtmlEnd() {
  // Stretches or squeezes each text to the width of its box, so that a
  // selection covers what it selects in the image.
  return R"(<script>
for (const span of document.querySelectorAll('.line>span')) {
  const natural = span.offsetWidth;  // before any transform
  if (natural > 0) span.style.transform = 'scaleX(' + span.parentElement.clientWidth / natural + ')';
}
</script>
</body>
</html>
)";
}

}  // namespace Ketrun::Cli
