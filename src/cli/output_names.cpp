/*
 * Turns the inputs' paths into distinct output base names, in input order. UniqueOutputNames makes
 * two passes: the first reserves each stem in folded form, the second hands out names, so that a
 * generated number cannot take a stem that a later input owns.
 */
#include "cli/output_names.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

namespace Ketrun::Cli {

namespace {

constexpr const char* kStandardInputName = "stdin";

std::string Folded(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
}

std::string StemOf(const Input& input) {
  if (input.path.empty()) return kStandardInputName;
  const std::string stem = std::filesystem::path(input.path).stem().string();
  return stem.empty() ? "image" : stem;
}

}  // namespace

std::vector<std::string> UniqueOutputNames(const std::vector<Input>& inputs) {
  std::vector<std::string> names;
  std::set<std::string> taken;  // folded; every stem is reserved first
  for (const Input& input : inputs) taken.insert(Folded(StemOf(input)));
  std::set<std::string> given;
  for (const Input& input : inputs) {
    const std::string stem = StemOf(input);
    std::string name = stem;
    if (!given.insert(Folded(name)).second) {
      // Inputs a.png, a.jpg and a-2.png give a, a-3 and a-2: the second one tries a-2, finds it in
      // taken and goes on to 3.
      for (int n = 2;; ++n) {
        name = stem + "-" + std::to_string(n);
        if (taken.count(Folded(name)) == 0 && given.insert(Folded(name)).second) break;
      }
    }
    names.push_back(name);
  }
  return names;
}

}  // namespace Ketrun::Cli
