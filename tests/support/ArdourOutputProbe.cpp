/*
 * Holds the Lua probe that records level changes inside Ardour, and reads its saved record back.
 * The script keeps its counters and entries in shared memory, where they outlast a single dsp_run
 * call. ReadOutputProbe expects them as text: eight header numbers, then a sample and two levels
 * for each change.
 */
#include "ArdourOutputProbe.h"

#include <sstream>

#include "test_support.h"

namespace ardourtest {
namespace {

// `ints` and `floats` are two views of the same slots, and Lua counts from 1: with two entries
// kept, the next fills ints[7], floats[8] and floats[9]. The new count is stored after the loop,
// once its entries are written. A block of 256 at 48000 sets the next expected sample to 48256;
// another position there counts as a jump.
const char* const kScript = R"lua(
ardour {
  ["type"] = "dsp",
  name = "Output Probe",
  category = "Utility",
  license = "MIT",
  author = "Pelorin tests",
  description = [[Keeps where its input changes while the transport rolls]]
}

-- Shared ints: entries kept, entries lost, first sample rolled (-1: not rolled since the
-- probe was made or emptied), next sample expected, jumps of the position, the layout (0:
-- changes); then three slots an entry: sample, left, right.
local kHead = 8
local kEntries = 16384

function dsp_ioconfig () return { { audio_in = 2, audio_out = 2 } } end

function dsp_init (rate)
  local shm = self:shmem()
  shm:allocate(kHead + 3 * kEntries)
  shm:clear()
  shm:atomic_set_int(2, -1)
  shm:atomic_set_int(3, -1)
  last_left, last_right = 0, 0
end

function dsp_run (ins, outs, n)
  for c = 1, 2 do
    if ins[c] ~= outs[c] then ARDOUR.DSP.copy_vector(outs[c], ins[c], n) end
  end
  if not Session:transport_rolling() then return end
  local shm = self:shmem()
  local at = Session:transport_sample()
  if shm:atomic_get_int(2) < 0 then
    shm:atomic_set_int(2, at)
    last_left, last_right = 0, 0
  end
  local expected = shm:atomic_get_int(3)
  if expected >= 0 and expected ~= at then shm:atomic_set_int(4, shm:atomic_get_int(4) + 1) end
  shm:atomic_set_int(3, at + n)
  local left, right = ins[1]:array(), ins[2]:array()
  local ints, floats = shm:to_int(kHead):array(), shm:to_float(kHead):array()
  local kept = shm:atomic_get_int(0)
  for i = 1, n do
    local l, r = left[i], right[i]
    if l ~= last_left or r ~= last_right then
      last_left, last_right = l, r
      if kept < kEntries then
        ints[3 * kept + 1] = at + i - 1
        floats[3 * kept + 2] = l
        floats[3 * kept + 3] = r
        kept = kept + 1
      else
        shm:atomic_set_int(1, shm:atomic_get_int(1) + 1)
      end
    end
  end
  shm:atomic_set_int(0, kept)
end
)lua";

}  // namespace

const char* OutputProbeScript() { return kScript; }

OutputProbeRecord ReadOutputProbe(const std::string& path) {
  OutputProbeRecord record;
  std::istringstream text(testsupport::ReadFile(path));
  long layout = 0, calls = 0, stream = 0;
  if (!(text >> record.kept >> record.lost >> record.first >> record.next >> record.jumps >> layout >> calls >>
        stream)) {
    // An incomplete header may already have filled `kept`, so it is set back to mean no record.
    record.kept = -1;
    return record;
  }
  OutputProbeRecord::Change change{};
  double left = 0, right = 0;
  // An entry cut short ends the loop and is dropped.
  while (text >> change.sample >> left >> right) {
    change.left = static_cast<float>(left);
    change.right = static_cast<float>(right);
    record.changes.push_back(change);
  }
  return record;
}

}  // namespace ardourtest
