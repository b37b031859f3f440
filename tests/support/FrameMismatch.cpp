/*
 * Gathers wrong frames one at a time into totals and runs of neighbouring frames, then puts them
 * into one line of text.
 */
#include "FrameMismatch.h"

#include <cstdio>

namespace testsupport {
namespace {

// Enough digits to tell any two floats apart.
std::string FrameMismatchSample(float sample) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(sample));
  return text;
}

}  // namespace

void FrameMismatch::Note(long frame, float got, float want) {
  ++wrong;
  if (got == 0.0f) ++silent;
  // An empty `first` marks that nothing has been noted yet, so later frames leave it alone.
  if (first.empty())
    first = std::to_string(frame) + " (" + FrameMismatchSample(got) + " for " + FrameMismatchSample(want) + ")";
  // Only the frame right after the last stretch extends it: 5, 6, 9 become {5, 2} and {9, 1}.
  if (!stretches.empty() && stretches.back().start + stretches.back().length == frame)
    ++stretches.back().length;
  else
    stretches.push_back({frame, 1});
  last = frame;
}

std::string FrameMismatch::Text(long frames) const {
  return std::to_string(wrong) + " of " + std::to_string(frames) + " frames (" + std::to_string(silent) +
         " silent) in " + std::to_string(stretches.size()) + " stretches, the first " + first + ", the last " +
         std::to_string(last);
}

}  // namespace testsupport
