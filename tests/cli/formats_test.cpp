/*
 * Compares the formatters' output with exact strings for one small page built by hand, so no
 * worker or image file is needed. The page's image path and texts carry a tab, quotes and an angle
 * bracket, which makes each format show its escaping. Text, TSV and JSONL are compared whole,
 * while hOCR and HTML are searched for the fragments that matter. A full document is FormatBegin,
 * then FormatPage, then FormatEnd.
 */
#include "cli/formats.h"

#include <gtest/gtest.h>

namespace Ketrun::Cli {
namespace {

Page TwoLinePage() {
  Page page;
  page.image = "dir/a\tb.png";
  page.width = 320;
  page.height = 160;
  page.lines.push_back({{{{40, 20}, {159, 20}, {159, 39}, {40, 39}}}, "R GB"});
  page.lines.push_back({{{{150, 90}, {179, 90}, {179, 109}, {150, 109}}}, "x<\"y\""});
  return page;
}

TEST(FormatsTest, TextTsvAndJsonl) {
  const Page page = TwoLinePage();
  EXPECT_EQ(FormatPage(Format::kText, page, 1), "R GB\nx<\"y\"\n");
  // The tab in the path comes out as a backslash and a t, since a raw one would add a column.
  EXPECT_EQ(FormatBegin(Format::kTsv) + FormatPage(Format::kTsv, page, 1),
            "image\tline\tx1\ty1\tx2\ty2\tx3\ty3\tx4\ty4\ttext\n"
            "dir/a\\tb.png\t1\t40\t20\t159\t20\t159\t39\t40\t39\tR GB\n"
            "dir/a\\tb.png\t2\t150\t90\t179\t90\t179\t109\t150\t109\tx<\"y\"\n");
  EXPECT_EQ(FormatPage(Format::kJsonl, page, 1),
            "{\"image\":\"dir/a\\tb.png\",\"errorCode\":0,\"lines\":["
            "{\"box\":[[40,20],[159,20],[159,39],[40,39]],\"text\":\"R GB\"},"
            "{\"box\":[[150,90],[179,90],[179,109],[150,109]],\"text\":\"x<\\\"y\\\"\"}]}\n");
}

TEST(FormatsTest, HocrWordsShareTheLineBoxByCharacters) {
  // Page number 3 appears in the ids, but ppageno is 2 because it counts from zero.
  const std::string hocr = FormatPage(Format::kHocr, TwoLinePage(), 3);
  EXPECT_NE(
      hocr.find(
          "id=\"page_3\" title=\"image &quot;dir/a\tb.png&quot;; bbox 0 0 320 160; ppageno 2\""),
      std::string::npos)
      << hocr;
  // The bbox ends one past the last pixel, so corner 159,39 gives 160 40; poly keeps the corners
  // unchanged.
  EXPECT_NE(
      hocr.find("id=\"line_3_1\" title=\"bbox 40 20 160 40; poly 40 20 159 20 159 39 40 39\""),
      std::string::npos)
      << hocr;
  // "R GB": four characters over 120 pixels, 30 each.
  EXPECT_NE(
      hocr.find("title=\"bbox 40 20 70 40\">R</span> <span class=\"ocrx_word\" id=\"word_3_1_2\" "
                "title=\"bbox 100 20 160 40\">GB</span>"),
      std::string::npos)
      << hocr;
  EXPECT_NE(hocr.find(">x&lt;&quot;y&quot;</span>"), std::string::npos) << hocr;
}

TEST(FormatsTest, HtmlHoldsThePictureTheBoxesAndEscapedTexts) {
  Page page = TwoLinePage();
  page.picture = {'a', 'b', 'c', 'd'};
  page.picture_type = "image/png";
  const std::string html =
      FormatBegin(Format::kHtml) + FormatPage(Format::kHtml, page, 1) + FormatEnd(Format::kHtml);
  EXPECT_NE(html.find("src=\"data:image/png;base64,YWJjZA==\""), std::string::npos);
  EXPECT_NE(html.find("<polygon points=\"40,20 159,20 159,39 40,39 \"/>"), std::string::npos);
  // The width here is the distance between corners, 159 - 40 = 119, not the 120 pixels that hOCR
  // counts.
  EXPECT_NE(html.find("left:40px;top:20px;width:119.00px;height:19.00px"), std::string::npos)
      << html;
  EXPECT_NE(html.find("<span>x&lt;&quot;y&quot;</span>"), std::string::npos);
  EXPECT_EQ(html.rfind("</html>\n"), html.size() - 8);
}

}  // namespace
}  // namespace Ketrun::Cli
