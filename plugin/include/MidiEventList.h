#pragma once
// A VstEvents list with room for N MIDI events that it owns, allocated once, so that
// the audio thread can collect and stamp events without touching the host's records.
// The pointers always hold every record once: those past the count are the free slots.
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
    VstMidiEvent& copy = *reinterpret_cast<VstMidiEvent*>(pointers_[numEvents_++]);
    copy = event;
    return copy;
  }
  // Hands the events timed before `frames` to send, in their order, as one list (not
  // called when there are none), and keeps the later ones, in their order, moved
  // `frames` earlier: they belong to the block that follows.
  template <class Send>
  void sendBefore(VstInt32 frames, Send&& send) {
    int due = 0;
    int later = 0;
    for (int i = 0; i < numEvents_; ++i) {
      VstEvent* event = pointers_[i];
      if (event->deltaFrames < frames) {
        pointers_[due++] = event;
      } else {
        spare_[later++] = event;
      }
    }
    numEvents_ = due;
    if (due > 0) send(events());
    // The sent records become free slots behind the kept ones.
    for (int i = 0; i < due; ++i) spare_[later + i] = pointers_[i];
    for (int i = 0; i < later + due; ++i) pointers_[i] = spare_[i];
    for (int i = 0; i < later; ++i) pointers_[i]->deltaFrames -= frames;
    numEvents_ = later;
  }
  // The list as the client library takes it.
  const VstEvents* events() const { return reinterpret_cast<const VstEvents*>(this); }

 private:
  // These three members mirror VstEvents: the count, a reserved word, the pointers.
  VstInt32 numEvents_ = 0;
  VstIntPtr reserved_ = 0;
  VstEvent* pointers_[N];
  VstMidiEvent records_[N];
  VstEvent* spare_[N];
};
