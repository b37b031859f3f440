#include "sim/NoteTracker.h"

#include <algorithm>
#include <optional>

namespace simunit {
namespace {

// Bounds what a sender that never requests audio can make the unit hold.
constexpr std::size_t kPendingLimit = 1024;
constexpr std::size_t kSnapshotLimit = 32;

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

void NoteTracker::Play(const unitcodec::MidiEvent& event) {
  const auto channel = AudioChannelOf(event.midiData[3]);
  if (!channel) return;
  const unsigned status = event.midiData[0] & 0xf0;
  const unsigned midiChannel = event.midiData[0] & 0x0f;
  const unsigned note = event.midiData[1] & 0x7f;
  const unsigned velocity = event.midiData[2] & 0x7f;
  const auto key = std::make_tuple(*channel, midiChannel, note);
  if (status == 0x90 && velocity > 0)
    sounding_.insert(key);
  else if (status == 0x80 || status == 0x90)
    sounding_.erase(key);
}

std::array<float, kChannelCount> NoteTracker::Levels() const {
  std::array<float, kChannelCount> levels{};
  for (const auto& [channel, midiChannel, note] : sounding_) levels[channel] += static_cast<float>(note) / 128.0f;
  return levels;
}

void NoteTracker::Advance(std::uint32_t sequence) {
  std::vector<Pending> due;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (Distance(it->sequence, sequence) >= 0) {
      due.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  // Older blocks first; the datagrams of one block in the order they came.
  std::stable_sort(due.begin(), due.end(), [sequence](const Pending& a, const Pending& b) {
    return Distance(a.sequence, sequence) > Distance(b.sequence, sequence);
  });
  for (const Pending& block : due)
    for (const unitcodec::MidiEvent& event : block.events) Play(event);

  std::erase_if(snapshots_, [sequence](const Snapshot& s) { return s.sequence == sequence; });
  snapshots_.push_back(Snapshot{sequence, Levels()});
  if (snapshots_.size() > kSnapshotLimit) snapshots_.pop_front();
}

float NoteTracker::Level(std::uint32_t sequence, unsigned channel) const {
  if (channel >= kChannelCount) return 0.0f;
  const Snapshot* best = nullptr;
  for (const Snapshot& snapshot : snapshots_) {
    const std::int32_t age = Distance(snapshot.sequence, sequence);
    if (age >= 0 && (!best || age < Distance(best->sequence, sequence))) best = &snapshot;
  }
  return best ? best->levels[channel] : 0.0f;
}

}  // namespace simunit
