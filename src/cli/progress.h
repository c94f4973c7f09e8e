#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace Ketrun::Cli {

// One updating line on a terminal: "done/total images, rate, time left".
// Messages written through Message() appear above it.
class Progress {
 public:
  // Shows nothing unless `enabled`.
  Progress(FILE* stream, bool enabled, size_t total);

  // `done` images have finished.
  void Update(size_t done);
  // Writes one message line (the line feed is added), keeping the progress line below it.
  void Message(const std::string& text);
  // Writes `text` to `other`, a stream that shows on the same terminal,
  // keeping the progress line below it.
  void WriteAbove(FILE* other, const std::string& text);
  // Leaves the last state on its own line.
  void Finish();

  // The progress line for `done` of `total` after `seconds`.
  static std::string Describe(size_t done, size_t total, double seconds);

 private:
  void Draw();
  void Clear();

  FILE* stream_;
  bool enabled_;
  size_t total_;
  size_t done_ = 0;
  size_t drawn_length_ = 0;
  std::chrono::steady_clock::time_point start_;
};

// Whether `stream` is a terminal.
bool IsTerminal(FILE* stream);

}  // namespace Ketrun::Cli
