/*
 * Collects three-byte channel messages in any order and writes them out sorted, each after its
 * distance in ticks from the one before.
 */
#include "StandardMidiFile.h"

#include <algorithm>
#include <cstdint>

namespace testsupport {
namespace {

std::string SmfBigEndian(std::uint32_t value, int bytes) {
  std::string text;
  for (int i = bytes - 1; i >= 0; --i) text += static_cast<char>((value >> (8 * i)) & 0xff);
  return text;
}

// A delta time: seven bits a byte, the most significant first, each but the last flagged.
std::string SmfVariableLength(std::uint32_t value) {
  // Built from the last byte forwards: 960 gives 0x40 first, then 7 with the flag in front, so
  // 0x87 0x40. Zero still gives one byte.
  std::string text(1, static_cast<char>(value & 0x7f));
  while (value >>= 7) text.insert(text.begin(), static_cast<char>(0x80 | (value & 0x7f)));
  return text;
}

}  // namespace

void StandardMidiFile::Add(long tick, unsigned char status, unsigned char data1, unsigned char data2) {
  messages_.push_back({tick, {status, data1, data2}});
}

std::string StandardMidiFile::Bytes() const {
  // Sorting a copy leaves the messages as added, so more can follow and the bytes be made again.
  std::vector<Message> ordered = messages_;
  std::stable_sort(ordered.begin(), ordered.end(), [](const Message& a, const Message& b) { return a.tick < b.tick; });
  std::string track;
  long at = 0;
  for (const Message& message : ordered) {
    track += SmfVariableLength(static_cast<std::uint32_t>(message.tick - at));
    track.append(reinterpret_cast<const char*>(message.bytes), 3);
    at = message.tick;
  }
  // The explicit length keeps the event's closing zero byte, which would otherwise end the string
  // early.
  track += SmfVariableLength(0) + std::string("\xff\x2f\x00", 3);
  return "MThd" + SmfBigEndian(6, 4) + SmfBigEndian(0, 2) + SmfBigEndian(1, 2) +
         SmfBigEndian(static_cast<std::uint32_t>(ticksPerBeat_), 2) + "MTrk" +
         SmfBigEndian(static_cast<std::uint32_t>(track.size()), 4) + track;
}

}  // namespace testsupport
