/*
 * Keeps one self-overwriting progress line below the other output. Update stores the count and
 * redraws; Message and WriteAbove erase the line, write their text and draw again. They share
 * drawn_length_, the width now on screen, which tells Draw how much to paint over and Clear how
 * much to blank.
 */
#include "cli/progress.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace Ketrun::Cli {

bool IsTerminal(FILE* stream) {
#ifdef _WIN32
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) != 0;
#endif
}

Progress::Progress(FILE* stream, bool enabled, size_t total)
    : stream_(stream), enabled_(enabled), total_(total), start_(std::chrono::steady_clock::now()) {
  if (enabled_) Draw();
}

std::string Progress::Describe(size_t done, size_t total, double seconds) {
  std::string text = std::to_string(done) + "/" + std::to_string(total) + " images";
  if (done == 0 || seconds <= 0) return text;
  const double rate = done / seconds;
  char figures[96];
  // Ten of 100 images in 15 seconds give a rate of 0.67 and 90 / rate = 135 seconds, shown as
  // 2:15. Adding 0.5 rounds to the nearest second. done must not exceed total, since the
  // subtraction is unsigned.
  const long left = static_cast<long>((total - done) / rate + 0.5);
  std::snprintf(figures, sizeof(figures), ", %.2f images/s, %ld:%02ld left", rate, left / 60,
                left % 60);
  return text + figures;
}

void Progress::Update(size_t done) {
  done_ = done;
  if (enabled_) Draw();
}

void Progress::Message(const std::string& text) {
  Clear();
  std::fprintf(stream_, "%s\n", text.c_str());
  if (enabled_) Draw();
  std::fflush(stream_);
}

void Progress::WriteAbove(FILE* other, const std::string& text) {
  Clear();
  // The two streams buffer separately, so the erasing blanks must go out before the text. The text
  // needs its own final line feed, or the redraw returns over its last line.
  std::fflush(stream_);
  std::fwrite(text.data(), 1, text.size(), other);
  std::fflush(other);
  if (enabled_) Draw();
}

void Progress::Finish() {
  if (!enabled_ || drawn_length_ == 0) return;
  std::fputc('\n', stream_);
  std::fflush(stream_);
  drawn_length_ = 0;
  enabled_ = false;
}

void Progress::Draw() {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  std::string line = Describe(done_, total_, seconds);
  // Blanks over what is left of a longer earlier line; no terminal controls
  // needed.
  const size_t length = line.size();
  if (length < drawn_length_) line.append(drawn_length_ - length, ' ');
  std::fprintf(stream_, "\r%s", line.c_str());
  std::fflush(stream_);
  drawn_length_ = length;
}

void Progress::Clear() {
  if (!enabled_ || drawn_length_ == 0) return;
  std::fprintf(stream_, "\r%s\r", std::string(drawn_length_, ' ').c_str());
  drawn_length_ = 0;
}

}  // namespace Ketrun::Cli
