#pragma once
// A VstEvents list with room for N MIDI events that it owns, allocated once, so that
// the audio thread can collect and stamp events without touching the host's records.
#include <cstddef>

#include "vst/vst24.h"

template <int N>
class MidiEventList {
 public:
  MidiEventList() {
    static_assert(offsetof(MidiEventList, numEvents_) == offsetof(VstEvents, numEvents));
    static_assert(offsetof(MidiEventList, reserved_) == offsetof(VstEvents, reserved));
    static_assert(offsetof(MidiEventList, pointers_) == offsetof(VstEvents, events));
    for (int i = 0; i < N; ++i) {
      records_[i] = VstMidiEvent{};
      pointers_[i] = reinterpret_cast<VstEvent*>(&records_[i]);
    }
  }
  MidiEventList(const MidiEventList&) = delete;
  MidiEventList& operator=(const MidiEventList&) = delete;

  static constexpr int capacity() { return N; }
  int size() const { return numEvents_; }
  bool full() const { return numEvents_ == N; }
  void clear() { numEvents_ = 0; }
  // Appends a copy of the event; the caller checks full() first.
  VstMidiEvent& append(const VstMidiEvent& event) {
    VstMidiEvent& copy = records_[numEvents_++];
    copy = event;
    return copy;
  }
  // The list as the client library takes it.
  const VstEvents* events() const { return reinterpret_cast<const VstEvents*>(this); }

 private:
  // These three members mirror VstEvents: the count, a reserved word, the pointers.
  VstInt32 numEvents_ = 0;
  VstIntPtr reserved_ = 0;
  VstEvent* pointers_[N];
  VstMidiEvent records_[N];
};
