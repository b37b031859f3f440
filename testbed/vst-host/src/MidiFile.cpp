/*
 * Turns a standard MIDI file into one list of channel messages with times in seconds. parse checks
 * the header and the time base, walks the chunks and gives each track to ReadTrack, which collects
 * messages by tick and puts tempo changes into a map shared by the tracks. Only when all tracks
 * are read are the messages merged and their ticks converted, because a tempo found in one track
 * holds for the messages of the others.
 */
#include "MidiFile.h"

#include "FileBytes.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>

namespace vsthost {

namespace {

// Far more than any song: a bigger file is not one we should hold in memory.
constexpr std::size_t kMaxFileBytes = 64u << 20;
constexpr std::uint32_t kDefaultMicrosPerQuarter = 500000;  // 120 beats per minute

// Reads big-endian numbers and variable-length quantities, never past the end.
class Cursor {
 public:
  Cursor(const std::string& bytes, std::size_t begin, std::size_t end) : bytes_(bytes), at_(begin), end_(end) {}
  bool atEnd() const { return at_ >= end_; }
  std::size_t position() const { return at_; }
  bool byte(unsigned& value) {
    if (at_ >= end_) return false;
    value = static_cast<unsigned char>(bytes_[at_++]);
    return true;
  }
  bool number(int size, std::uint32_t& value) {
    // The bytes 07 A1 20 give 0x07A120, which is 500000.
    value = 0;
    for (int i = 0; i < size; ++i) {
      unsigned b;
      if (!byte(b)) return false;
      value = (value << 8) | b;
    }
    return true;
  }
  // At most four bytes, as the format allows.
  bool quantity(std::uint32_t& value) {
    // Each byte adds seven bits, and its top bit says that another follows: 81 48 gives 1 * 128 +
    // 72 = 200.
    value = 0;
    for (int i = 0; i < 4; ++i) {
      unsigned b;
      if (!byte(b)) return false;
      value = (value << 7) | (b & 0x7F);
      if (!(b & 0x80)) return true;
    }
    return false;
  }
  bool skip(std::uint32_t count) {
    // Compared with what is left, not added to at_ first, so a huge count cannot wrap round. at_
    // never passes end_, which keeps the difference from going below zero.
    if (count > end_ - at_) return false;
    at_ += count;
    return true;
  }

 private:
  // Held by reference, so the bytes must outlive the cursor.
  const std::string& bytes_;
  std::size_t at_;
  std::size_t end_;
};

// A message still placed by its tick; its seconds can be filled in only once the tempo map is
// complete.
struct TickedMessage {
  std::uint64_t tick;
  MidiMessage message;
};

// Data bytes that follow a channel status.
int DataBytes(unsigned status) {
  const unsigned kind = status & 0xF0;
  // Program change and channel pressure carry one data byte, the other channel messages two.
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// The cursor covers one track's body only, so a damaged track cannot read into the next chunk.
// Messages and tempos are added to what earlier tracks left, while the tick starts from 0 in each
// track.
bool ReadTrack(Cursor track, int number, std::vector<TickedMessage>& messages,
               std::map<std::uint64_t, std::uint32_t>& tempos, std::string& error) {
  auto fail = [&](const std::string& why) {
    error = "track " + std::to_string(number) + ": " + why + " at byte " + std::to_string(track.position());
    return false;
  };
  std::uint64_t tick = 0;
  unsigned running = 0;  // the last channel status; sysex and meta events cancel it
  while (!track.atEnd()) {
    std::uint32_t delta;
    if (!track.quantity(delta)) return fail("a bad delta time");
    tick += delta;
    unsigned status;
    if (!track.byte(status)) return fail("an event is cut short");
    if (status == 0xFF) {
      unsigned type;
      std::uint32_t length;
      if (!track.byte(type) || !track.quantity(length)) return fail("a meta event is cut short");
      running = 0;
      // Bytes left in the chunk after the end event are ignored.
      if (type == 0x2F) return true;  // end of track
      // A tempo event of any other length is skipped like an unknown meta event.
      if (type == 0x51 && length == 3) {
        std::uint32_t micros;
        if (!track.number(3, micros)) return fail("a meta event is cut short");
        if (micros == 0) return fail("a tempo of zero");
        // Of two changes on the same tick the one read last wins, even if they come from different
        // tracks.
        tempos[tick] = micros;
        continue;
      }
      if (!track.skip(length)) return fail("a meta event is cut short");
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {
      std::uint32_t length;
      if (!track.quantity(length) || !track.skip(length)) return fail("a system exclusive event is cut short");
      running = 0;
      continue;
    }
    if (status > 0xEF) return fail("a status that has no place in a file");
    MidiMessage message;
    unsigned first;
    if (status & 0x80) {
      running = status;
      if (!track.byte(first)) return fail("a message is cut short");
    } else {
      if (!running) return fail("data without a status");
      // Running status: the byte just read is already data, and the last status is used again.
      // After 90 3C 64, the bytes 00 3C 00 are a delta of 0 and a second message, 90 3C 00.
      first = status;
    }
    unsigned second = 0;
    if (DataBytes(running) == 2 && !track.byte(second)) return fail("a message is cut short");
    if ((first | second) & 0x80) return fail("a data byte with its top bit set");
    message.status = static_cast<unsigned char>(running);
    message.data1 = static_cast<unsigned char>(first);
    message.data2 = static_cast<unsigned char>(second);
    messages.push_back({tick, message});
  }
  return true;  // a track without its end event: what it holds still counts
}

}  // namespace

bool MidiFile::read(const std::string& path, std::vector<MidiMessage>& messages, std::string& error) {
  std::vector<unsigned char> image;
  if (!ReadFileBytes(path, image, error)) return false;
  if (image.size() > kMaxFileBytes) {
    error = path + " is too large for a MIDI file";
    return false;
  }
  const std::string bytes(image.begin(), image.end());
  if (!parse(bytes, messages, error)) {
    // parse knows nothing of the path, so it is put in front here.
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool MidiFile::parse(const std::string& bytes, std::vector<MidiMessage>& messages, std::string& error) {
  messages.clear();
  Cursor file(bytes, 0, bytes.size());
  std::uint32_t headerLength, format, tracks, division;
  // A header may be longer than the six bytes read here; the rest is skipped by its stated length.
  if (bytes.compare(0, 4, "MThd") != 0 || !file.skip(4) || !file.number(4, headerLength) || headerLength < 6 ||
      !file.number(2, format) || !file.number(2, tracks) || !file.number(2, division) || !file.skip(headerLength - 6)) {
    error = "not a standard MIDI file";
    return false;
  }
  if (format > 1) {
    error = "format " + std::to_string(format) + " (independent sequences) is not supported";
    return false;
  }
  // Seconds per tick: from the tempo map for ticks per quarter note, fixed for SMPTE.
  double smpteSecondsPerTick = 0.0;
  if (division & 0x8000) {
    // The high byte is the frame rate as a negative number: 0xE728 holds -25 and 40, so 25 frames
    // of 40 ticks, or 1 ms per tick.
    const int framesPerSecond = -static_cast<std::int8_t>(division >> 8);
    const unsigned ticksPerFrame = division & 0xFF;
    if ((framesPerSecond != 24 && framesPerSecond != 25 && framesPerSecond != 29 && framesPerSecond != 30) ||
        ticksPerFrame == 0) {
      error = "a time base of no known SMPTE rate";
      return false;
    }
    // 29 stands for the drop-frame rate of about 29.97 frames per second.
    const double rate = framesPerSecond == 29 ? 30000.0 / 1001.0 : framesPerSecond;
    smpteSecondsPerTick = 1.0 / (rate * ticksPerFrame);
  } else if (division == 0) {
    error = "a time base of zero ticks per quarter note";
    return false;
  }

  std::vector<TickedMessage> ticked;
  std::map<std::uint64_t, std::uint32_t> tempos;  // tick: microseconds per quarter note
  std::uint32_t found = 0;
  // Stops at the announced number of tracks; whatever follows them is not looked at.
  while (!file.atEnd() && found < tracks) {
    const std::size_t chunk = file.position();
    std::uint32_t length;
    // The length is checked against the bytes left before it is used, so the track's limits below
    // stay inside the file.
    if (!file.skip(4) || !file.number(4, length) || length > bytes.size() - file.position()) {
      error = "a chunk is cut short at byte " + std::to_string(chunk);
      return false;
    }
    const std::size_t body = file.position();
    file.skip(length);
    if (bytes.compare(chunk, 4, "MTrk") != 0) continue;  // chunks of other kinds are skipped
    if (!ReadTrack(Cursor(bytes, body, body + length), static_cast<int>(found), ticked, tempos, error)) return false;
    ++found;
  }
  if (found < tracks) {
    error = std::to_string(tracks) + " tracks announced, " + std::to_string(found) + " found";
    return false;
  }

  // Tracks merged in time, each track's order kept where ticks are equal.
  std::stable_sort(ticked.begin(), ticked.end(),
                   [](const TickedMessage& a, const TickedMessage& b) { return a.tick < b.tick; });
  const double ticksPerQuarter = static_cast<double>(division);
  std::uint64_t tempoTick = 0;
  double tempoSeconds = 0.0;
  // The default tempo holds until the first change in the map.
  double secondsPerTick = kDefaultMicrosPerQuarter / 1e6 / ticksPerQuarter;
  auto nextTempo = tempos.begin();
  for (auto& [tick, message] : ticked) {
    if (smpteSecondsPerTick > 0.0) {
      message.seconds = static_cast<double>(tick) * smpteSecondsPerTick;
    } else {
      // Ticks are sorted by now, so nextTempo only moves forward. A change on the message's own
      // tick is taken in first, which adds nothing to that message's time.
      for (; nextTempo != tempos.end() && nextTempo->first <= tick; ++nextTempo) {
        // The time up to the change is counted at the old tempo. With 480 ticks per quarter and a
        // change to 1000000 microseconds at tick 960, a message at tick 1440 lies at 1.0 + 1.0 =
        // 2.0 seconds.
        tempoSeconds += static_cast<double>(nextTempo->first - tempoTick) * secondsPerTick;
        tempoTick = nextTempo->first;
        secondsPerTick = nextTempo->second / 1e6 / ticksPerQuarter;
      }
      message.seconds = tempoSeconds + static_cast<double>(tick - tempoTick) * secondsPerTick;
    }
    messages.push_back(message);
  }
  return true;
}

}  // namespace vsthost
