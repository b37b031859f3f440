/*
 * Draws a run's progress over itself on one line of standard error. The constructor starts the
 * clock, update() may be called for every block because it returns early until the next redraw is
 * due, and finish() wipes the line if one was drawn.
 */
#include "ProgressLine.h"

#include <cstdio>

namespace vsthost {

namespace {

// A run shorter than this never shows the line; once shown it is redrawn this often.
constexpr std::chrono::seconds kQuietStart{2};
constexpr std::chrono::milliseconds kRedraw{250};

void PrintTime(double seconds) {
  // The fraction is cut, not rounded: 125.9 seconds prints as 2:05.
  const long whole = static_cast<long>(seconds);
  std::fprintf(stderr, "%ld:%02ld", whole / 60, whole % 60);
}

}  // namespace

ProgressLine::ProgressLine(std::size_t totalFrames, int sampleRate, bool toTerminal)
    : total_(totalFrames), rate_(sampleRate > 0 ? sampleRate : 1), enabled_(toTerminal) {
  start_ = std::chrono::steady_clock::now();
  next_ = start_ + kQuietStart;
}

void ProgressLine::update(std::size_t frames) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < next_) return;
  next_ = now + kRedraw;
  shown_ = true;
  std::fputs("\rprocessing ", stderr);
  PrintTime(static_cast<double>(frames) / rate_);
  std::fputs(" of ", stderr);
  PrintTime(static_cast<double>(total_) / rate_);
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  // The escape at the end clears what a longer earlier line left behind.
  std::fprintf(stderr, " (%d %%, %.1f x real time)\033[K",
               total_ > 0 ? static_cast<int>(100.0 * static_cast<double>(frames) / static_cast<double>(total_)) : 100,
               elapsed > 0.0 ? static_cast<double>(frames) / rate_ / elapsed : 0.0);
  std::fflush(stderr);
}

void ProgressLine::finish() {
  if (!shown_) return;
  // A second finish() then writes nothing over later output.
  shown_ = false;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
}

}  // namespace vsthost
