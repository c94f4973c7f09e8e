/*
 * Checks a document in order, from its raw bytes to the parsed root; the first failed check aborts
 * the process, so each later step can rely on the earlier ones.
 */
#include "ascii_json.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <json/reader.h>

namespace Ketrun::Fuzzing {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

Json::Value RequireAsciiJson(const std::string& document) {
  // Without the cast, a byte such as 0xC3 would be negative where char is signed and would pass
  // the test.
  for (const char c : document) Require(static_cast<unsigned char>(c) < 0x80, "ASCII only");
  Require(!document.empty() && document.back() == '\n', "ends with a line feed");
  Json::CharReaderBuilder builder;
  builder["strictRoot"] = true;
  builder["rejectDupKeys"] = true;
  builder["failIfExtra"] = true;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  Require(reader->parse(document.data(), document.data() + document.size(), &root, &errors),
          "parses as JSON");
  Require(root.isObject(), "is an object");
  return root;
}

}  // namespace Ketrun::Fuzzing
