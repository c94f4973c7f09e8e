// Checks the CJK dictionary (models/rec_cjk/ketrun_keys_cjk_v1.txt) against dictionary v1 and
// the properties the CJK recogniser's classes rely on.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string kModels = std::string(KETRUN_SOURCE_DIR) + "/models";
// The expected size of a dictionary for Chinese and Japanese screens.
constexpr size_t kMinEntries = 7000, kMaxEntries = 9000;

// Splits on '\n' by hand after a binary read: a blank line inside the file becomes an empty entry,
// a final newline adds none, and a '\r' would stay in its entry. A file that does not open fails
// the test but still returns an empty list, so callers check sizes next.
std::vector<std::string> ReadEntries(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  EXPECT_TRUE(f.good()) << path;
  const std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::string> entries;
  std::string::size_type start = 0;
  while (start < all.size()) {
    auto end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    entries.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

// The code point of a string that holds exactly one well-formed UTF-8 character, else -1.
long OneCodePoint(const std::string& s) {
  if (s.empty()) return -1;
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  size_t n = b(0) < 0x80         ? 1
             : (b(0) >> 5) == 6  ? 2
             : (b(0) >> 4) == 14 ? 3
             : (b(0) >> 3) == 30 ? 4
                                 : 0;
  if (n == 0 || s.size() != n) return -1;
  // Keeps the payload bits of the lead byte. For 的 (E7 9A 84) n is 3, the mask is 0x0F and cp
  // starts at 7; the two continuation bytes then make it 0x1DA and 0x7684.
  long cp = n == 1 ? b(0) : b(0) & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  // Indexed by byte count: a smaller value is an overlong form, such as C0 80 for 0, and is
  // refused like the surrogates.
  const long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  return cp < smallest[n] || (cp >= 0xD800 && cp <= 0xDFFF) ? -1 : cp;
}

TEST(CjkDictionary, BeginsWithDictionaryV1InItsOrder) {
  const auto v1 = ReadEntries(kModels + "/ketrun_keys_v1.txt");
  const auto cjk = ReadEntries(kModels + "/rec_cjk/ketrun_keys_cjk_v1.txt");
  ASSERT_GT(v1.size(), 300u);
  ASSERT_GT(cjk.size(), v1.size());
  // Compared by position, because an entry's index decides its class number; one insertion among
  // the v1 entries would shift all later classes.
  for (size_t i = 0; i < v1.size(); ++i) ASSERT_EQ(cjk[i], v1[i]) << "entry " << i;
}

TEST(CjkDictionary, OneCharacterPerEntryEachOnceWithKanaAndHan) {
  const auto cjk = ReadEntries(kModels + "/rec_cjk/ketrun_keys_cjk_v1.txt");
  EXPECT_GE(cjk.size(), kMinEntries);
  EXPECT_LE(cjk.size(), kMaxEntries);
  std::set<long> seen;
  size_t hiragana = 0, katakana = 0, han = 0, fullwidth = 0;
  for (size_t i = 0; i < cjk.size(); ++i) {
    const long cp = OneCodePoint(cjk[i]);
    // Also catches the -1 for empty, malformed or multi-character entries.
    ASSERT_GT(cp, 0x20) << "entry " << i << " is not one printable character";
    ASSERT_NE(cp, 0x3000) << "the ideographic space is a space, not an entry";
    ASSERT_TRUE(seen.insert(cp).second) << "entry " << i << " repeats U+" << std::hex << cp;
    hiragana += cp >= 0x3041 && cp <= 0x309F;
    katakana += cp >= 0x30A0 && cp <= 0x30FF;
    han += cp >= 0x4E00 && cp <= 0x9FFF;
    fullwidth += cp >= 0xFF01 && cp <= 0xFF5E;
  }
  EXPECT_GE(hiragana, 83u);
  EXPECT_GE(katakana, 86u);
  // The range holds exactly 94 code points and repeats were refused above, so equality means that
  // none is missing.
  EXPECT_EQ(fullwidth, 94u);
  EXPECT_GE(han, 6763u) << "at least GB 2312's Han characters";
  for (const char* common : {"的", "是", "設", "開", "の", "ア", "，", "。", "「"}) {
    EXPECT_TRUE(seen.count(OneCodePoint(common))) << common;
  }
}

}  // namespace
