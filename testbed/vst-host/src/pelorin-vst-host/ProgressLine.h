#pragma once
// How far a long run has come, on one line of a terminal: shown once the run has taken a
// few seconds, redrawn a few times a second, wiped when the run ends. Nothing when standard
// error is not a terminal (a log, a pipe), where the summary says it all.
#include <chrono>
#include <cstddef>

namespace vsthost {

class ProgressLine {
 public:
  ProgressLine(std::size_t totalFrames, int sampleRate, bool toTerminal);

  void update(std::size_t frames);
  void finish();

 private:
  std::size_t total_;
  int rate_;
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_, next_;
};

}  // namespace vsthost
