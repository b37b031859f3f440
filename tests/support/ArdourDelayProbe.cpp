/*
 * Measures, sample by sample, how late audio comes back through a processing chain in Ardour. One
 * Lua script writes a running index into the signal, and the other, placed after the chain,
 * recovers that index from the negated samples and keeps runs of equal delay in shared integers.
 * ReadDelayProbe parses a text dump of those integers, and DelayPasses groups the runs into
 * stretches of continuous playback. The integer layout is shared by the probe script and the
 * reader, so both must change together.
 */
#include "ArdourDelayProbe.h"

#include <sstream>

#include "test_support.h"

namespace ardourtest {
namespace {

// Index 0 becomes 1/2097152 and index 1048575 becomes 0.5, so the left channel is never zero and
// cannot be taken for silence. The right channel lies 0.5 higher, which exposes swapped or
// mismatched channels. Every value is a multiple of 1/2097152 up to 1, which a float holds
// exactly.
const char* const kIndexSource = R"lua(
ardour {
  ["type"] = "dsp",
  name = "Index Source",
  category = "Utility",
  license = "MIT",
  author = "Pelorin tests",
  description = [[Writes in each sample its index among all it has processed]]
}

local kWrap = 1048576

function dsp_ioconfig () return { { audio_in = 2, audio_out = 2 } } end

function dsp_init (rate) count = 0 end

function dsp_run (ins, outs, n)
  local left, right = outs[1]:array(), outs[2]:array()
  for i = 1, n do
    local value = ((count + i - 1) % kWrap + 1) / 2097152
    left[i] = value
    right[i] = value + 0.5
  end
  count = count + n
end
)lua";

// Only a negated source counts as a delay; a copy that was not negated reads as -2. At probe count
// 100, a left sample of -61/2097152 carries index 60, a delay of 40. This holds only if both
// scripts have counted the same samples, so the count advances even while the transport is
// stopped. A jump starts a new run even at an unchanged delay, so that DelayPasses can see it.
const char* const kDelayProbe = R"lua(
ardour {
  ["type"] = "dsp",
  name = "Delay Probe",
  category = "Utility",
  license = "MIT",
  author = "Pelorin tests",
  description = [[Keeps the runs of equal delays of its input against the Index Source's while the transport rolls]]
}

-- Shared ints: runs kept, runs lost, first sample rolled (-1: not rolled since the probe was
-- made or emptied), next sample expected, jumps of the position, the layout (1: runs), short
-- calls kept, the probe's count after the last sample kept; then three slots a run (the
-- probe's count, the position, the delay: -1 silent, -2 wrong), then two a short call
-- (position, frames).
local kHead = 8
local kEntries = 16384
local kCalls = 1024
local kWrap = 1048576

function dsp_ioconfig () return { { audio_in = 2, audio_out = 2 } } end

function dsp_init (rate)
  local shm = self:shmem()
  shm:allocate(kHead + 3 * kEntries + 2 * kCalls)
  shm:clear()
  shm:atomic_set_int(2, -1)
  shm:atomic_set_int(3, -1)
  shm:atomic_set_int(5, 1)
  count = 0
  last = nil
end

local function delay_of(l, r, index)
  if l == 0 and r == 0 then return -1 end
  local m = -l * 2097152
  if m ~= math.floor(m) or m < 1 or m > kWrap or -r - 0.5 ~= -l then return -2 end
  return (index - (math.floor(m) - 1)) % kWrap
end

function dsp_run (ins, outs, n)
  for c = 1, 2 do
    if ins[c] ~= outs[c] then ARDOUR.DSP.copy_vector(outs[c], ins[c], n) end
  end
  local start = count
  count = count + n
  if not Session:transport_rolling() then return end
  local shm = self:shmem()
  local at = Session:transport_sample()
  local fresh = shm:atomic_get_int(2) < 0
  if fresh then shm:atomic_set_int(2, at) end
  local expected = shm:atomic_get_int(3)
  local jumped = expected >= 0 and expected ~= at
  if jumped then shm:atomic_set_int(4, shm:atomic_get_int(4) + 1) end
  shm:atomic_set_int(3, at + n)
  local ints = shm:to_int(kHead):array()
  if n ~= Session:get_block_size() then
    local calls = shm:atomic_get_int(6)
    if calls < kCalls then
      ints[3 * kEntries + 2 * calls + 1] = at
      ints[3 * kEntries + 2 * calls + 2] = n
      shm:atomic_set_int(6, calls + 1)
    end
  end
  local left, right = ins[1]:array(), ins[2]:array()
  local kept = shm:atomic_get_int(0)
  for i = 1, n do
    local delay = delay_of(left[i], right[i], start + i - 1)
    if delay ~= last or (i == 1 and (fresh or jumped)) then
      last = delay
      if kept < kEntries then
        ints[3 * kept + 1] = start + i - 1
        ints[3 * kept + 2] = at + i - 1
        ints[3 * kept + 3] = delay
        kept = kept + 1
      else
        shm:atomic_set_int(1, shm:atomic_get_int(1) + 1)
      end
    end
  end
  shm:atomic_set_int(0, kept)
  shm:atomic_set_int(7, count)
end
)lua";

}  // namespace

const char* IndexSourceScript() { return kIndexSource; }

const char* DelayProbeScript() { return kDelayProbe; }

// Takes the source's value before negation, and answers -1 for zero, negative or fractional
// indices.
long SourceIndexOf(float left) {
  const double scaled = static_cast<double>(left) * 2 * kIndexWrap;
  const auto whole = static_cast<long>(scaled);
  return whole == scaled && whole >= 1 && whole <= kIndexWrap ? whole - 1 : -1;
}

DelayProbeRecord ReadDelayProbe(const std::string& path) {
  DelayProbeRecord record;
  std::istringstream text(testsupport::ReadFile(path));
  long layout = 0, calls = 0;
  // The order is that of the probe's first eight shared integers. A short header or another layout
  // gives kept = -1 and no runs.
  if (!(text >> record.kept >> record.lost >> record.first >> record.next >> record.jumps >> layout >> calls >>
        record.stream) ||
      layout != 1) {
    record.kept = -1;
    return record;
  }
  // A truncated text leaves fewer runs than kept says.
  for (long i = 0; i < record.kept; ++i) {
    DelayProbeRecord::Run run{};
    if (!(text >> run.index >> run.position >> run.delay)) break;
    record.runs.push_back(run);
  }
  for (long i = 0; i < calls; ++i) {
    DelayProbeRecord::Call call{};
    if (!(text >> call.position >> call.frames)) break;
    record.shortCalls.push_back(call);
  }
  return record;
}

std::vector<DelayPass> DelayPasses(const DelayProbeRecord& record, long delay) {
  std::vector<DelayPass> passes;
  for (std::size_t i = 0; i < record.runs.size(); ++i) {
    const DelayProbeRecord::Run& run = record.runs[i];
    // The last run has no successor, so it ends at the probe's final count.
    const long end = i + 1 < record.runs.size() ? record.runs[i + 1].index : record.stream;
    const long samples = end - run.index;
    // Position and count must advance alike: after a run at count 1000, position 0, one at count
    // 1512 continues the pass at position 512 but opens a new one at 8000.
    const bool continues =
        i > 0 && run.position == record.runs[i - 1].position + (run.index - record.runs[i - 1].index);
    if (!continues) {
      passes.emplace_back();
      passes.back().position = run.position;
    }
    DelayPass& pass = passes.back();
    pass.samples += samples;
    if (run.delay == delay)
      pass.exact += samples;
    else if (run.delay == DelayProbeRecord::kSilent)
      pass.silent += samples;
    else if (run.delay == DelayProbeRecord::kWrong)
      pass.wrong += samples;
    else
      pass.otherDelays[run.delay] += samples;
  }
  return passes;
}

// Gives, for example, "from 0: 1024 samples, 960 at 64, 64 silent, 0 wrong".
std::string DelayPass::Describe(long delay) const {
  std::ostringstream text;
  text << "from " << position << ": " << samples << " samples, " << exact << " at " << delay;
  for (const auto& [other, count] : otherDelays) text << ", " << count << " at " << other;
  text << ", " << silent << " silent, " << wrong << " wrong";
  return text.str();
}

}  // namespace ardourtest
