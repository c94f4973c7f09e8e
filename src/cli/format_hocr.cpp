// hOCR 1.2: one ocr_page per image, one ocr_line per line of text, one
// ocrx_word per run of non-space characters. The worker gives boxes of whole
// lines only, so a word's bbox is its share of the line's bbox, split along x
// in proportion to the characters before, in and after the word.

#include <vector>

#include "cli/formats.h"
#include "cli/text_escape.h"

namespace Ketrun::Cli {

namespace {

struct Word {
  std::string text;
  size_t first = 0;  // character offsets in the line, end excluded
  size_t end = 0;
};

// The space-separated words of `text` (UTF-8) with their character offsets.
std::vector<Word> SplitWords(const std::string& text, size_t& characters) {
  std::vector<Word> words;
  characters = 0;
  bool in_word = false;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) {  // continuation byte
      if (in_word) words.back().text += c;
      continue;
    }
    if (c == ' ') {
      if (in_word) words.back().end = characters;
      in_word = false;
    } else {
      if (!in_word) words.push_back(Word{"", characters, 0});
      words.back().text += c;
      in_word = true;
    }
    ++characters;
  }
  if (in_word) words.back().end = characters;
  return words;
}

std::string Bbox(int left, int top, int right, int bottom) {
  return "bbox " + std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(right) +
         " " + std::to_string(bottom);
}

}  // namespace

std::string HocrBegin() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"\n"
         "    \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\">\n"
         " <head>\n"
         "  <title></title>\n"
         "  <meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\"/>\n"
         "  <meta name=\"ocr-system\" content=\"ketrun-ocr\"/>\n"
         "  <meta name=\"ocr-capabilities\" content=\"ocr_page ocr_line ocrx_word\"/>\n"
         " </head>\n"
         " <body>\n";
}

std::string HocrPage(const Page& page, int number) {
  const std::string n = std::to_string(number);
  std::string out = "  <div class=\"ocr_page\" id=\"page_" + n + "\" title=\"image " +
                    XmlEscaped("\"" + page.image + "\"") + "; " +
                    Bbox(0, 0, page.width, page.height) + "; ppageno " +
                    std::to_string(number - 1) + "\">\n";
  int line_number = 0;
  for (const Line& line : page.lines) {
    const std::string id = n + "_" + std::to_string(++line_number);
    const BoundingBox box = BoundsOf(line);
    std::string poly = "poly";
    for (const Point& p : line.box) poly += " " + std::to_string(p.x) + " " + std::to_string(p.y);
    out += "   <span class=\"ocr_line\" id=\"line_" + id + "\" title=\"" +
           Bbox(box.left, box.top, box.right, box.bottom) + "; " + poly + "\">";
    size_t characters = 0;
    const std::vector<Word> words = SplitWords(line.text, characters);
    int word_number = 0;
    const long long width = box.right - box.left;
    for (const Word& word : words) {
      const int left = static_cast<int>(box.left + width * static_cast<long long>(word.first) /
                                                       static_cast<long long>(characters));
      const int right = static_cast<int>(box.left + width * static_cast<long long>(word.end) /
                                                        static_cast<long long>(characters));
      if (word_number > 0) out += " ";
      out += "<span class=\"ocrx_word\" id=\"word_" + id + "_" + std::to_string(++word_number) +
             "\" title=\"" + Bbox(left, box.top, right, box.bottom) + "\">" +
             XmlEscaped(word.text) + "</span>";
    }
    out += "</span>\n";
  }
  return out + "  </div>\n";
}

std::string HocrEnd() { return " </body>\n</html>\n"; }

}  // namespace Ketrun::Cli
