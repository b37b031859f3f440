#pragma once
// Ardour's process cycles paced on a simulated unit, as a unit on the network keeps up with
// its host. Neither Ardour's Dummy backend nor the unit's thread runs in real time: on a busy
// machine the unit may answer a block after the plug-ins played it, which is then silent.
// Instead of hoping for the machine's time, the session holds a cycle until the unit has
// answered: a Lua processor on the master bus (which runs after every track of a cycle)
// waits until the unit has answered a request the plug-ins made a few cycles before, so the
// replies of every block the next cycle plays are in.
//
// The unit's thread writes the host's time of the request it answered last (Ardour stamps
// each request with its monotonic clock, in the time information the plug-ins pass on) into
// a file; the session's script reads it and hands it to the processor.
#include <atomic>
#include <cstdint>
#include <string>

#include "sim/UnitConfig.h"

namespace ardourtest {

class ArdourUnitPace {
 public:
  // Makes and maps the file at `path`; Valid() is false when that fails.
  explicit ArdourUnitPace(std::string path);
  ~ArdourUnitPace();
  ArdourUnitPace(const ArdourUnitPace&) = delete;
  ArdourUnitPace& operator=(const ArdourUnitPace&) = delete;

  bool Valid() const { return words_ != nullptr; }
  const std::string& Path() const { return path_; }
  // For the unit's configuration: keeps the time of each request answered.
  simunit::AnswerSink Sink();

  // The processor ("Unit Pace"), a Lua DSP script for Ardour's scripts folder.
  static const char* ProcessorScript();
  // Lua for a session script, defining pace_start(session) (call once the session is
  // loaded), pace_relay() (call often while the session plays: every wait does) and
  // pace_stop() (lets every cycle through, before the session is closed), and
  // pace_report() (a line: the cycles held, for how long, and those the pace gave up on).
  static const char* SessionLua();

 private:
  // The time twice, the second written after the first: a reader that finds them equal
  // has read a whole one.
  struct Words {
    std::atomic<std::int64_t> micros{0};
    std::atomic<std::int64_t> check{0};
  };

  std::string path_;
  Words* words_ = nullptr;
};

}  // namespace ardourtest
