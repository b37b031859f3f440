#pragma once
// What one plug-in instance was fed and played, sample by sample, on the host's timeline:
// a call's place is the frames the host ran before it, whatever its transport says (a loop
// sends the transport back, the stream goes on). Every sample it played is then judged
// against what it should have played at one delay: the negated input that many samples
// earlier (an effect), or what the unit rendered of the notes sent then (an instrument);
// silence where that source lies in a cycle the instance was left out of.
#include <cstddef>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "PluginHarness.h"
#include "vst/vst24.h"

namespace e2e {

// Timeline frames a record holds at most: the inputs stay distinct and exact in float.
inline constexpr std::uint64_t kTimelineFrames = std::uint64_t{1} << 20;

// The sample instance `instance` (below 8) is fed at timeline frame `frame`, channel 0 or
// 1: distinct for every instance and frame, so that a negated echo names its source.
float TimelineInput(std::size_t instance, std::uint64_t frame, int channel);

struct SampleTally {
  std::uint64_t checked = 0;
  std::uint64_t exact = 0;                       // as due, an echo or the notes
  std::uint64_t leftOut = 0;                     // silent as due: the source lies where the instance was left out
  std::uint64_t silent = 0;                      // silent where sound was due
  std::uint64_t wrong = 0;                       // anything else
  std::uint64_t misplaced = 0;                   // of the wrong ones: the instance's own input at another delay
  std::map<std::int64_t, std::uint64_t> delays;  // of the misplaced ones, how far back
  std::string firstFault;                        // the first sample not as due, described

  bool Clean() const { return silent == 0 && wrong == 0; }
};
std::ostream& operator<<(std::ostream& out, const SampleTally& tally);

class TimelineRecord {
 public:
  TimelineRecord(std::size_t instance, std::uint64_t frames);

  // The input of the call at `at`, both channels.
  void Input(std::uint64_t at, VstInt32 frames, std::vector<float>& left, std::vector<float>& right) const;
  // What the call at `at` played (the host's output channels).
  void Played(std::uint64_t at, VstInt32 frames, const std::vector<std::vector<float>>& outputs);
  // A MIDI event sent at timeline frame `at`.
  void Sent(std::uint64_t at, unsigned char status, unsigned char note);

  // Every sample played at or after `from` (and before `to`), against the negated input
  // `delay` earlier.
  SampleTally CheckEcho(std::uint64_t from, std::int64_t delay, std::uint64_t to = kTimelineFrames) const;
  // Every sample played at or after `from` (and before `to`), against the unit's rendering
  // of the notes sent `delay` earlier.
  SampleTally CheckNotes(std::uint64_t from, std::int64_t delay, std::uint64_t to = kTimelineFrames) const;
  // The delay, in steps of `step` up to `most`, at which the notes sound best from `from`
  // on: the share of the samples where the notes or the output sound that match there.
  std::pair<std::int64_t, double> BestNoteDelay(std::uint64_t from, std::int64_t step, std::int64_t most) const;

 private:
  bool Ran(std::int64_t frame) const;
  void Judge(SampleTally& tally, std::uint64_t frame, bool due, bool leftOut) const;

  std::size_t instance_;
  std::uint64_t frames_;
  std::vector<float> left_, right_;
  std::vector<char> ran_;  // 1 where the instance was called
  std::vector<TimedNote> notes_;
};

}  // namespace e2e
