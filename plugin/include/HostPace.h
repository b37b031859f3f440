#pragma once
// The host's pace (RenderPace), one for the module's instances: a host's cycles are the
// host's whatever instances and threads run them, so the first instance to begin a cycle
// tells it, and every instance reads the verdict. The process level is each call's own: a
// host that says offline renders, whatever its pace.
#include <atomic>
#include <cstdint>

#include "RenderPace.h"
#include "vst/vst24.h"

class HostPace {
 public:
  // Cycle `block` of the shared counter begins (see RenderPace::observe); the clock is
  // read only when the block is new.
  void cycleBegins(std::uint32_t block, double (*clock)(), double audio, double position, double rate);
  bool offline(VstInt32 processLevel) const;
  double waitUntil(VstInt32 processLevel) const;
  // Instances come and go (GUI side): once the last has gone, the next cycle starts the
  // pace afresh, as a host's new session.
  void instanceOpened();
  void instanceClosed();

  // The module's one.
  static HostPace& Module();

 private:
  std::atomic_flag busy_;
  std::atomic<int> instances_{0};
  std::atomic<bool> restart_{false};
  bool seen_ = false;
  std::uint32_t lastBlock_ = 0;
  RenderPace pace_;
  std::atomic<bool> rendering_{false};
  std::atomic<double> until_{0.0};
};
