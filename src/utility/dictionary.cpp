#include "utility/dictionary.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

namespace Ketrun {

namespace {

[[noreturn]] void ExitForMissingFile(const std::string& path) {
  std::cout << "no such label file: " << path << ", exit the program..." << std::endl;
  std::exit(1);
}

}  // namespace

std::vector<std::string> LoadDictionary(const std::string& path) {
  std::ifstream in(path);
  // A directory opens for reading on POSIX systems; it is no dictionary either.
  std::error_code ignored;
  if (!in.is_open() || std::filesystem::is_directory(path, ignored)) {
    ExitForMissingFile(path);
  }

  std::vector<std::string> entries;
  std::string line;
  while (std::getline(in, line)) {
    // A carriage return belongs to the line end only right before a line feed;
    // a last line without a line feed stops at end of file and keeps it.
    if (!in.eof() && !line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    entries.push_back(line);
  }
  return entries;
}

std::vector<std::string> LoadUsableDictionary(const std::string& path) {
  std::vector<std::string> entries = LoadDictionary(path);
  if (entries.empty()) {
    std::cerr << "empty label file: " << path << ", exit the program..." << std::endl;
    std::exit(1);
  }
  return entries;
}

}  // namespace Ketrun
