#pragma once
// A Lua processor for Ardour sessions ("Output Probe") that passes its input through and
// keeps, while the transport rolls, each sample at which either side changes, stamped with
// the transport's position: Ardour's own timeline, the position of the cycle it processes.
// Session scripts write what it kept to a file (see ArdourSessionScripts.h); this reads it.
#include <string>
#include <vector>

namespace ardourtest {

struct OutputProbeRecord {
  // kept < 0: no such file.
  long kept = -1, lost = 0, first = -1, next = -1, jumps = 0;
  struct Change {
    int sample;
    float left, right;
  };
  std::vector<Change> changes;
};

// The Lua DSP script, for Ardour's scripts folder.
const char* OutputProbeScript();

OutputProbeRecord ReadOutputProbe(const std::string& path);

}  // namespace ardourtest
