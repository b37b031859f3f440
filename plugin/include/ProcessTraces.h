#pragma once
// The diagnostic traces of block processing, each switched on from the environment
// (ProcessSwitches). Their counters are shared by every instance and may be met by
// several audio threads at once (the process lock can be switched off), so they are
// atomics; the dropout trace keeps per-instance notes of the receive ring, read under
// the stream mutex, and leaves its lines to the GUI side (writeNotes), which puts the
// local time into them.
#include <array>
#include <cstdint>

#include "ReceiveRing.h"
#include "StreamSettings.h"
#include "TraceNotes.h"
#include "vst/vst24.h"

class Quorvin;

class ProcessTraces {
 public:
  void beforeProcessing(const Quorvin& plugin, const VstTimeInfo& time, VstInt32 frames);
  void afterProcessing(const Quorvin& plugin, const StreamSettingsValue& settings, float** inputs, float** outputs,
                       VstInt32 frames);
  void midi(const Quorvin& plugin, const VstEvents& events, const VstTimeInfo& time);
  // GUI side, before the log is flushed: the dropout trace's lines.
  void writeNotes(const Quorvin& plugin);

 private:
  void timeInfo(const Quorvin& plugin, const VstTimeInfo& time, VstInt32 frames);
  void timing(const Quorvin& plugin, const VstTimeInfo& time, VstInt32 frames);
  void noteRing(const Quorvin& plugin);
  void dropouts(const Quorvin& plugin, const StreamSettingsValue& settings);
  void levels(const Quorvin& plugin, float** inputs, float** outputs, VstInt32 frames);

  bool midiSeen_ = false;
  // The dropout trace's view of the ring before the block, and when each slot changed.
  std::array<std::int64_t, ReceiveRing::kSlots> sequences_{};
  std::array<double, ReceiveRing::kSlots> arrivals_{};
  bool wasConnected_ = false;
  int countdown_ = 0;
  TraceNotes notes_;
};
