#include "protocol/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace Ketrun {
namespace {

TEST(Utf8, FirstIllFormedByteAtTheEdgesOfEachForm) {
  struct Case {
    std::string text;
    size_t first_bad;  // std::string::npos: all of it well formed
  };
  constexpr size_t kWell = std::string::npos;
  const Case cases[] = {
      {"", kWell},
      {"plain ASCII\t\x7F", kWell},
      {"\xC2\x80", kWell},          // U+0080, the first two-byte form
      {"\xDF\xBF", kWell},          // U+07FF
      {"\xE0\xA0\x80", kWell},      // U+0800
      {"\xED\x9F\xBF", kWell},      // U+D7FF, just below the surrogates
      {"\xEE\x80\x80", kWell},      // U+E000, just above them
      {"\xEF\xBF\xBD", kWell},      // U+FFFD
      {"\xF0\x90\x80\x80", kWell},  // U+10000
      {"\xF4\x8F\xBF\xBF", kWell},  // U+10FFFF, the last
      {"ab\x80", 2},                // a continuation byte on its own
      {"\xC0\xAF", 0},              // overlong '/'
      {"\xC1\xBF", 0},              // overlong U+007F
      {"\xE0\x9F\xBF", 0},          // overlong U+07FF
      {"\xF0\x8F\xBF\xBF", 0},      // overlong U+FFFF
      {"x\xED\xA0\x80", 1},         // U+D800, a surrogate
      {"\xED\xBF\xBF", 0},          // U+DFFF
      {"\xF4\x90\x80\x80", 0},      // U+110000, past the last
      {"\xF5\x80\x80\x80", 0},      // a lead byte no form has
      {"\xFF", 0},
      {"caf\xE9", 3},               // Latin-1
      {"\xE4\xB8\xAD\xE4\xB8", 3},  // cut short at the end
      {"\xE4\xB8"
       "a",
       0},  // cut short by another character
      {"\xF0\x9F\x98", 0},
      {std::string("a\0b", 3), kWell},  // U+0000 is a character
  };
  for (const auto& c : cases) {
    const size_t expected = c.first_bad == kWell ? c.text.size() : c.first_bad;
    EXPECT_EQ(FirstIllFormedUtf8(c.text), expected) << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace Ketrun
