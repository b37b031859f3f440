#include "sim/NoteTracker.h"

#include <algorithm>
#include <optional>

namespace simunit {
namespace {

// Bounds what a sender that never requests audio can make the unit hold.
constexpr std::size_t kPendingLimit = 1024;
constexpr std::size_t kSnapshotLimit = 32;
// The counting voice's frames: a prime, so that no whole number of blocks of a power of
// two within seconds lands on the same count.
constexpr std::int64_t kCountingPeriod = 4093;
constexpr float kCountingScale = 1048576.0f;  // 2^20

std::int32_t Distance(std::uint32_t from, std::uint32_t to) { return static_cast<std::int32_t>(to - from); }

// The audio channel a routing byte addresses: the entire unit plays on the master.
std::optional<unsigned> AudioChannelOf(std::uint8_t routing) {
  if (routing == 255) return kChannelCount - 1;
  const unsigned destination = routing & 0x1f;
  if (destination < kChannelCount - 1) return destination;
  if (destination == 31) return kChannelCount - 1;
  return std::nullopt;
}

}  // namespace

void NoteTracker::Add(const unitcodec::MidiDatagram& midi) {
  pending_.push_back(Pending{midi.head.sequence, midi.events});
  if (pending_.size() > kPendingLimit) pending_.pop_front();
}

void NoteTracker::Play(const unitcodec::MidiEvent& event, Onset at) {
  const auto channel = AudioChannelOf(event.midiData[3]);
  if (!channel) return;
  const unsigned status = event.midiData[0] & 0xf0;
  const unsigned midiChannel = event.midiData[0] & 0x0f;
  const unsigned note = event.midiData[1] & 0x7f;
  const unsigned velocity = event.midiData[2] & 0x7f;
  const NoteKey key{*channel, midiChannel, note};
  // A note struck again starts again.
  if (status == 0x90 && velocity > 0)
    sounding_.insert_or_assign(key, at);
  else if (status == 0x80 || status == 0x90)
    sounding_.erase(key);
}

NoteTracker::Step NoteTracker::Sounding(std::int32_t frame) const {
  Step step{frame, {}, sounding_};
  for (const auto& [key, onset] : sounding_) {
    const auto& [channel, midiChannel, note] = key;
    step.levels[channel] += static_cast<float>(note) / 128.0f;
  }
  return step;
}

void NoteTracker::Advance(std::uint32_t sequence) {
  std::vector<Pending> late;
  std::vector<unitcodec::MidiEvent> current;
  for (auto it = pending_.begin(); it != pending_.end();) {
    const std::int32_t age = Distance(it->sequence, sequence);
    if (age > 0) {
      late.push_back(std::move(*it));
    } else if (age == 0) {
      current.insert(current.end(), it->events.begin(), it->events.end());
    } else {
      ++it;
      continue;
    }
    it = pending_.erase(it);
  }
  // A repeated request for a block hears what it heard the first time.
  const bool seen = std::any_of(snapshots_.begin(), snapshots_.end(),
                                [sequence](const Snapshot& s) { return s.sequence == sequence; });
  if (seen && late.empty() && current.empty()) return;

  // Older blocks first, the datagrams of one block in the order they came; all of it
  // sounds from the start of this block.
  std::stable_sort(late.begin(), late.end(), [sequence](const Pending& a, const Pending& b) {
    return Distance(a.sequence, sequence) > Distance(b.sequence, sequence);
  });
  for (const Pending& block : late)
    for (const unitcodec::MidiEvent& event : block.events) Play(event, Onset{sequence, 0});

  // This block's events at their frames; events of one frame in the order they came.
  auto frameOf = [](const unitcodec::MidiEvent& event) { return std::max<std::int32_t>(event.deltaFrames, 0); };
  std::stable_sort(current.begin(), current.end(), [&](const unitcodec::MidiEvent& a, const unitcodec::MidiEvent& b) {
    return frameOf(a) < frameOf(b);
  });
  Snapshot snapshot{sequence, {Sounding(0)}};
  for (const unitcodec::MidiEvent& event : current) {
    Play(event, Onset{sequence, frameOf(event)});
    if (snapshot.steps.back().frame == frameOf(event)) {
      snapshot.steps.back() = Sounding(frameOf(event));
    } else {
      snapshot.steps.push_back(Sounding(frameOf(event)));
    }
  }

  std::erase_if(snapshots_, [sequence](const Snapshot& s) { return s.sequence == sequence; });
  snapshots_.push_back(std::move(snapshot));
  if (snapshots_.size() > kSnapshotLimit) snapshots_.pop_front();
}

float NoteTracker::CountingLevel(const Step& step, unsigned channel, std::uint32_t sequence, std::size_t frames,
                                 std::size_t frame) {
  float level = 0.0f;
  for (const auto& [key, onset] : step.notes) {
    const auto& [audioChannel, midiChannel, note] = key;
    if (audioChannel != channel) continue;
    const std::int64_t age = std::int64_t{Distance(onset.sequence, sequence)} * static_cast<std::int64_t>(frames) +
                             static_cast<std::int64_t>(frame) - onset.frame;
    const std::int64_t count = (age % kCountingPeriod + kCountingPeriod) % kCountingPeriod + 1;
    level += static_cast<float>(note) / 128.0f + static_cast<float>(count) / kCountingScale;
  }
  return level;
}

void NoteTracker::AddLevels(std::uint32_t sequence, unsigned channel, NoteVoice voice, std::span<float> left,
                            std::span<float> right) const {
  if (channel >= kChannelCount) return;
  const Snapshot* best = nullptr;
  for (const Snapshot& snapshot : snapshots_) {
    const std::int32_t age = Distance(snapshot.sequence, sequence);
    if (age >= 0 && (!best || age < Distance(best->sequence, sequence))) best = &snapshot;
  }
  if (!best) return;
  // A later block hears what sounded at the end of the remembered one.
  const bool remembered = best->sequence == sequence;
  auto at = remembered ? best->steps.begin() : best->steps.end() - 1;
  const std::size_t frames = std::min(left.size(), right.size());
  for (std::size_t frame = 0; frame < frames; ++frame) {
    while (remembered && at + 1 != best->steps.end() && (at + 1)->frame <= static_cast<std::int32_t>(frame)) ++at;
    const float level =
        voice == NoteVoice::Counting ? CountingLevel(*at, channel, sequence, frames, frame) : at->levels[channel];
    left[frame] += level;
    right[frame] += level;
  }
}

}  // namespace simunit
