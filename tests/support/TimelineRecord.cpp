/*
 * Keeps what one instance was fed and what it played, frame by frame, and afterwards measures the
 * output against an expected delay. Input makes samples that identify their own frame, while
 * Played and Sent store output and notes as the run goes on. CheckEcho and CheckNotes then work
 * out what was due at each frame and leave the counting to Judge. BestNoteDelay searches for the
 * delay instead of being given it. All of them skip frames at which the instance was never called.
 */
#include "TimelineRecord.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "count_samples.h"

namespace e2e {

// Instance 1 at frame 100 gets count 1048576 + 100 + 1 = 1048677 on channel 0 and -1048677.5 on
// channel 1. Counts start at 1, which Judge relies on when it turns a sample back into a frame.
float TimelineInput(std::size_t instance, std::uint64_t frame, int channel) {
  // Below 2^23 with the half: every value is exact in float.
  const auto count = static_cast<double>(instance * kTimelineFrames + frame + 1);
  return testsupport::SampleOfCount(channel == 0 ? count : -count - 0.5);
}

std::ostream& operator<<(std::ostream& out, const SampleTally& tally) {
  out << tally.checked << " checked: " << tally.exact << " exact, " << tally.leftOut << " silent as left out, "
      << tally.silent << " silent, " << tally.wrong << " wrong";
  if (tally.misplaced > 0) {
    out << " (" << tally.misplaced << " at other delays:";
    std::size_t shown = 0;
    for (const auto& [delay, count] : tally.delays) {
      // The map is ordered, so the eight smallest delays are printed; with ten, the line ends in
      // "... 10 delays in all".
      if (++shown > 8) {
        out << " ... " << tally.delays.size() << " delays in all";
        break;
      }
      out << " " << delay << " x" << count;
    }
    out << ")";
  }
  return out;
}

TimelineRecord::TimelineRecord(std::size_t instance, std::uint64_t frames)
    : instance_(instance), frames_(frames), left_(frames, 0.0f), right_(frames, 0.0f), ran_(frames, 0) {}

void TimelineRecord::Input(std::uint64_t at, VstInt32 frames, std::vector<float>& left,
                           std::vector<float>& right) const {
  left.resize(static_cast<std::size_t>(frames));
  right.resize(static_cast<std::size_t>(frames));
  for (VstInt32 i = 0; i < frames; ++i) {
    left[static_cast<std::size_t>(i)] = TimelineInput(instance_, at + static_cast<std::uint64_t>(i), 0);
    right[static_cast<std::size_t>(i)] = TimelineInput(instance_, at + static_cast<std::uint64_t>(i), 1);
  }
}

void TimelineRecord::Played(std::uint64_t at, VstInt32 frames, const std::vector<std::vector<float>>& outputs) {
  // Output past the end of the record is dropped, so a last call may overlap it.
  for (VstInt32 i = 0; i < frames && at + static_cast<std::uint64_t>(i) < frames_; ++i) {
    const auto frame = static_cast<std::size_t>(at) + static_cast<std::size_t>(i);
    left_[frame] = outputs.size() > 0 ? outputs[0][static_cast<std::size_t>(i)] : 0.0f;
    right_[frame] = outputs.size() > 1 ? outputs[1][static_cast<std::size_t>(i)] : 0.0f;
    // Tells silence that was played from frames without a call, since both hold 0.0 in the sample
    // arrays.
    ran_[frame] = 1;
  }
}

void TimelineRecord::Sent(std::uint64_t at, unsigned char status, unsigned char note) {
  notes_.push_back({static_cast<int>(at), status, note});
}

bool TimelineRecord::Ran(std::int64_t frame) const {
  // Frames before the start or past the end count as not run, so callers may pass any source
  // position.
  return frame >= 0 && static_cast<std::uint64_t>(frame) < frames_ && ran_[static_cast<std::size_t>(frame)];
}

// Sorts one frame into a single outcome. Sound where silence was due for a left-out source is
// wrong, never silent.
void TimelineRecord::Judge(SampleTally& tally, std::uint64_t frame, bool due, bool leftOut) const {
  ++tally.checked;
  const float left = left_[static_cast<std::size_t>(frame)];
  const float right = right_[static_cast<std::size_t>(frame)];
  const bool quiet = left == 0.0f && right == 0.0f;
  if (due) {
    ++(leftOut ? tally.leftOut : tally.exact);
    return;
  }
  if (quiet && !leftOut) {
    ++tally.silent;
  } else {
    ++tally.wrong;
    // A negated input of this instance names the frame it was fed at.
    const double value = -testsupport::CountOfSample(left);
    const double source = value - 1.0 - static_cast<double>(instance_ * kTimelineFrames);
    // For instance 1, a left count of -1048677 gives source 1048677 - 1 - 1048576 = 100; played at
    // frame 612, that is a delay of 512. The right channel must name the same frame, so a chance
    // value on the left is not enough.
    if (value >= 1.0 && source >= 0.0 && source < static_cast<double>(frames_) && std::floor(source) == source &&
        right == -TimelineInput(instance_, static_cast<std::uint64_t>(source), 1)) {
      ++tally.misplaced;
      ++tally.delays[static_cast<std::int64_t>(frame) - static_cast<std::int64_t>(source)];
    }
  }
  // The checks go through frames in rising order, so this keeps the earliest fault.
  if (tally.firstFault.empty()) {
    std::ostringstream text;
    text << "frame " << frame << " played " << left << "/" << right
         << (leftOut ? " where its source was left out" : "");
    tally.firstFault = text.str();
  }
}

SampleTally TimelineRecord::CheckEcho(std::uint64_t from, std::int64_t delay, std::uint64_t to) const {
  SampleTally tally;
  for (std::uint64_t frame = from; frame < std::min(to, frames_); ++frame) {
    if (!ran_[static_cast<std::size_t>(frame)]) continue;
    // Signed, because the delay may exceed the frame: 300 - 512 gives -212, which Ran refuses, and
    // silence is then due.
    const std::int64_t source = static_cast<std::int64_t>(frame) - delay;
    const bool leftOut = !Ran(source);
    const float left = left_[static_cast<std::size_t>(frame)];
    const float right = right_[static_cast<std::size_t>(frame)];
    // Exact comparison works because the inputs are exact in float; any gain or rounding on the
    // way counts as a fault.
    const bool due = leftOut ? left == 0.0f && right == 0.0f
                             : left == -TimelineInput(instance_, static_cast<std::uint64_t>(source), 0) &&
                                   right == -TimelineInput(instance_, static_cast<std::uint64_t>(source), 1);
    Judge(tally, frame, due, leftOut);
  }
  return tally;
}

// The notes are rendered once over the whole record and read back shifted by the delay. Matching
// pauses count as exact, too. The delay must not be negative, since only the lower end of the
// source index is checked here.
SampleTally TimelineRecord::CheckNotes(std::uint64_t from, std::int64_t delay, std::uint64_t to) const {
  const std::vector<float> rendered = RenderedLevels(notes_, static_cast<int>(frames_));
  SampleTally tally;
  for (std::uint64_t frame = from; frame < std::min(to, frames_); ++frame) {
    if (!ran_[static_cast<std::size_t>(frame)]) continue;
    const std::int64_t source = static_cast<std::int64_t>(frame) - delay;
    const float level = source >= 0 ? rendered[static_cast<std::size_t>(source)] : 0.0f;
    const bool due =
        left_[static_cast<std::size_t>(frame)] == level && right_[static_cast<std::size_t>(frame)] == level;
    // Notes the instance never sent (left out) render nothing: silence is due there as in any pause.
    Judge(tally, frame, due, false);
  }
  return tally;
}

std::pair<std::int64_t, double> TimelineRecord::BestNoteDelay(std::uint64_t from, std::int64_t step,
                                                              std::int64_t most) const {
  const std::vector<float> rendered = RenderedLevels(notes_, static_cast<int>(frames_));
  std::pair<std::int64_t, double> best{0, 0.0};
  // The step must be positive for this loop to end.
  for (std::int64_t delay = 0; delay <= most; delay += step) {
    std::uint64_t checked = 0, matched = 0;
    for (std::uint64_t frame = from; frame < frames_; ++frame) {
      if (!ran_[static_cast<std::size_t>(frame)]) continue;
      const std::int64_t source = static_cast<std::int64_t>(frame) - delay;
      const float level = source >= 0 ? rendered[static_cast<std::size_t>(source)] : 0.0f;
      const float left = left_[static_cast<std::size_t>(frame)];
      const float right = right_[static_cast<std::size_t>(frame)];
      // Shared silence would match at nearly any delay. With 900 silent frames and 50 matches
      // among 100 sounding ones, the share is 0.5 rather than 0.95.
      if (level == 0.0f && left == 0.0f && right == 0.0f) continue;
      ++checked;
      matched += left == level && right == level;
    }
    const double share = checked > 0 ? static_cast<double>(matched) / static_cast<double>(checked) : 0.0;
    // Strictly greater, so the smallest delay wins a tie, and {0, 0.0} comes back when nothing
    // matched.
    if (share > best.second) best = {delay, share};
  }
  return best;
}

}  // namespace e2e
