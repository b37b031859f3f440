/*
 * Gathers the MIDI input of a run: notes written as time:key:velocity:length, merged by time with
 * the messages of an optional file.
 */
#include "MidiScript.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "MidiFile.h"

namespace vsthost {

bool MidiScript::parseNote(const char* text, std::vector<MidiMessage>& notes) {
  // Values for fields left out. The key's -1 fails the range test below, so a key must be given,
  // while "1:60" becomes a note on at 1.0 with velocity 100 and a note off at 1.5.
  double fields[4] = {0.0, -1.0, 100.0, 0.5};
  const char* at = text;
  int count = 0;
  for (; count < 4; ++count) {
    char* end = nullptr;
    fields[count] = std::strtod(at, &end);
    if (end == at || !std::isfinite(fields[count])) return false;
    at = end;
    if (*at == 0) break;
    if (*at != ':') return false;
    ++at;
  }
  if (count == 4) return false;  // a fifth field
  const double time = fields[0], key = fields[1], velocity = fields[2], length = fields[3];
  if (time < 0.0 || key < 0.0 || key > 127.0 || key != std::floor(key) || velocity < 1.0 || velocity > 127.0 ||
      velocity != std::floor(velocity) || length <= 0.0)
    return false;
  const auto k = static_cast<unsigned char>(key);
  notes.push_back({time, 0x90, k, static_cast<unsigned char>(velocity)});
  notes.push_back({time + length, 0x80, k, 64});
  return true;
}

bool MidiScript::gather(const std::string& file, const std::vector<MidiMessage>& notes,
                        std::vector<MidiMessage>& messages, std::string& error) {
  messages.clear();
  if (!file.empty() && !MidiFile::read(file, messages, error)) return false;
  messages.insert(messages.end(), notes.begin(), notes.end());
  // Stable, so at equal times the file's messages stay ahead of the notes.
  std::stable_sort(messages.begin(), messages.end(),
                   [](const MidiMessage& a, const MidiMessage& b) { return a.seconds < b.seconds; });
  return true;
}

std::size_t MidiScript::framesToHear(const std::vector<MidiMessage>& messages, double sampleRate) {
  if (messages.empty()) return 0;
  // Takes the last message as the latest, so the list must be sorted. One at 1.5 seconds gives 2.5
  // * 48000 = 120000 frames at 48000 Hz.
  return static_cast<std::size_t>(std::lround((messages.back().seconds + 1.0) * sampleRate));
}

}  // namespace vsthost
