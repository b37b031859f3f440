#pragma once
// The frames of a file whose samples are not the ones expected, told as a person reads
// them: how many, how many of them silent, the first with its sample, and the last; and
// the stretches they make, frames noted in rising order.
#include <string>
#include <vector>

namespace testsupport {

struct FrameMismatch {
  struct Stretch {
    long start, length;
  };

  long wrong = 0, silent = 0, last = -1;
  std::string first;
  std::vector<Stretch> stretches;

  void Note(long frame, float got, float want);
  std::string Text(long frames) const;
};

}  // namespace testsupport
