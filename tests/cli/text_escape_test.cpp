/*
 * Checks how text is escaped for JSON, XML and TSV, and how ill-formed UTF-8 is repaired. One
 * table holds each input beside its three escaped forms; a second pairs raw bytes with their
 * repaired text.
 */
#include "cli/text_escape.h"

#include <gtest/gtest.h>

namespace Ketrun::Cli {
namespace {

TEST(TextEscapeTest, EachFormatEscapesWhatItMust) {
  // The control characters 0x01 and 0x1F show the difference best: JSON has an escape for them,
  // XML 1.0 cannot hold them at all and gets U+FFFD instead, and TSV passes them through.
  const struct {
    std::string text, json, xml, tsv;
  } cases[] = {
      {"plain", "\"plain\"", "plain", "plain"},
      {"a\tb\nc\\d", "\"a\\tb\\nc\\\\d\"", "a\tb\nc\\d", "a\\tb\\nc\\\\d"},
      {"<a href=\"x\">&'", "\"<a href=\\\"x\\\">&'\"", "&lt;a href=&quot;x&quot;&gt;&amp;&#39;",
       "<a href=\"x\">&'"},
      {"\x01\x1f", "\"\\u0001\\u001f\"", "\xEF\xBF\xBD\xEF\xBF\xBD", "\x01\x1f"},
      // UTF-8 stays as it is: "Größe 中"
      {"Gr\xC3\xB6\xC3\x9F"
       "e \xE4\xB8\xAD",
       "\"Gr\xC3\xB6\xC3\x9F"
       "e \xE4\xB8\xAD\"",
       "Gr\xC3\xB6\xC3\x9F"
       "e \xE4\xB8\xAD",
       "Gr\xC3\xB6\xC3\x9F"
       "e \xE4\xB8\xAD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JsonString(c.text), c.json) << c.text;
    EXPECT_EQ(XmlEscaped(c.text), c.xml) << c.text;
    EXPECT_EQ(TsvField(c.text), c.tsv) << c.text;
  }
}

TEST(TextEscapeTest, IllFormedUtf8BecomesReplacementCharacters) {
  const std::string r = "\xEF\xBF\xBD";
  // In these cases each rejected byte gives one replacement character, so the three bytes of a
  // surrogate give three.
  const struct {
    std::string in, out;
  } cases[] = {
      {"a\xFF"
       "b",
       "a" + r + "b"},                           // never a UTF-8 byte
      {"\xC3", r},                               // cut sequence at the end
      {"\xC0\xAF", r + r},                       // overlong
      {"\xED\xA0\x80", r + r + r},               // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},       // above U+10FFFF
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // U+1F600 is fine
  };
  for (const auto& c : cases) EXPECT_EQ(ValidUtf8(c.in), c.out);
}

}  // namespace
}  // namespace Ketrun::Cli
