/*
 * Makes a repeatable note pattern for a track and compares what a probe recorded with the
 * rendering expected of it. NotesOf works in ticks, and RenderedChanges turns them into timed note
 * events and reduces the rendered levels to the samples where they change. NotesNotOnTime and
 * NoteOffsets then pair those changes with the probe's by index, the first to report differences
 * and the second to count delays.
 */
#include "ArdourNotes.h"

#include <algorithm>
#include <cstddef>

#include "PluginHarness.h"

namespace ardourtest {

std::vector<TrackNote> NotesOf(int track, int count) {
  std::vector<TrackNote> notes;
  // 3840 ticks are one second. Track 1 starts 146 ticks later, at 3986, which is sample 49825 at
  // 48 kHz.
  int at = 3840 + 146 * track;
  for (int k = 0; k < count; ++k) {
    // The factor 2 keeps tick counts even. Track 0's first note lasts 80 ticks (1000 samples) and
    // is followed by a gap of 120, so the second starts at 4040.
    const int length = 2 * (40 + (k * 37 + track * 11) % 160);
    // Steps of 7 modulo 12 visit all twelve pitches before repeating. Tracks 0 to 6 stay within
    // MIDI's 127: track 6 ends at 119.
    notes.push_back({at, length, 36 + 12 * track + (k * 7) % 12});
    at += length + 2 * (60 + (k * 53 + track * 29) % 240);
  }
  return notes;
}

int EndOf(const std::vector<TrackNote>& notes, int rate) {
  int end = 0;
  for (const TrackNote& n : notes) end = std::max(end, SamplesOfTicks(n.start + n.length, rate));
  return end;
}

std::vector<std::pair<int, float>> RenderedChanges(const std::vector<TrackNote>& notes, int total, int rate) {
  std::vector<e2e::TimedNote> timed;
  for (const TrackNote& n : notes) {
    timed.push_back({SamplesOfTicks(n.start, rate), 0x90, static_cast<unsigned char>(n.note)});
    timed.push_back({SamplesOfTicks(n.start + n.length, rate), 0x80, static_cast<unsigned char>(n.note)});
  }
  const std::vector<float> levels = e2e::RenderedLevels(timed, total);
  std::vector<std::pair<int, float>> changes;
  // Starting from silence matches the probe, which resets its last levels to 0 when it first
  // rolls.
  float last = 0.0f;
  for (int i = 0; i < total; ++i) {
    if (levels[static_cast<std::size_t>(i)] == last) continue;
    last = levels[static_cast<std::size_t>(i)];
    changes.emplace_back(i, last);
  }
  return changes;
}

std::vector<std::string> NotesNotOnTime(const std::string& name, const OutputProbeRecord& probe,
                                        const std::vector<TrackNote>& notes, int stopAt) {
  if (probe.kept < 0) return {name + ": no probe output"};
  std::vector<std::string> wrong;
  if (probe.first != 0) wrong.push_back(name + ": rolled from sample " + std::to_string(probe.first));
  if (probe.jumps != 0) wrong.push_back(name + ": the transport position jumped while rolling");
  if (probe.next < stopAt) wrong.push_back(name + ": stopped early, at " + std::to_string(probe.next));
  if (probe.lost != 0) wrong.push_back(name + ": changes beyond the probe's room");
  // No rate is passed, so this check holds for sessions at kNotesRate.
  const auto expected = RenderedChanges(notes, stopAt);
  int failures = 0;
  // Running to the longer list reports missing changes as well as extra ones, including those the
  // probe kept after stopAt.
  for (std::size_t i = 0; i < std::max(expected.size(), probe.changes.size()) && failures < 5; ++i) {
    const bool have = i < probe.changes.size(), want = i < expected.size();
    if (have && want && probe.changes[i].sample == expected[i].first && probe.changes[i].left == expected[i].second &&
        probe.changes[i].right == expected[i].second)
      continue;
    ++failures;
    wrong.push_back(name + ", change " + std::to_string(i) + ": the output went " +
                    (have ? "to " + std::to_string(probe.changes[i].left) + "/" +
                                std::to_string(probe.changes[i].right) + " at sample " +
                                std::to_string(probe.changes[i].sample)
                          : std::string("nowhere")) +
                    ", the unit rendered " +
                    (want ? std::to_string(expected[i].second) + " from sample " + std::to_string(expected[i].first)
                          : std::string("nothing more")));
  }
  return wrong;
}

std::map<int, int> NoteOffsets(const OutputProbeRecord& probe, const std::vector<TrackNote>& notes, int stopAt,
                               int rate) {
  const auto expected = RenderedChanges(notes, stopAt, rate);
  std::map<int, int> offsets;
  // A change expected at 48000 and kept at 48256 counts under 256. One missing change shifts all
  // later pairs, which then count just where levels happen to agree.
  for (std::size_t i = 0; i < std::min(expected.size(), probe.changes.size()); ++i)
    if (probe.changes[i].left == expected[i].second && probe.changes[i].right == expected[i].second)
      ++offsets[probe.changes[i].sample - expected[i].first];
  return offsets;
}

}  // namespace ardourtest
