#pragma once
// An effect's delay in an Ardour session, sample by sample. Two Lua processors around the
// effect: "Index Source" before it writes, in every sample, the sample's own index among all
// it has processed (left (i mod 2^20 + 1) / 2^21, right that plus 0.5: exact in a float);
// "Delay Probe" after it reads, while the transport rolls, the index an output sample is
// the negation of and keeps the runs of equal delays (its own count minus that index),
// silence or anything else, and each call shorter than Ardour's block. Both count every
// call of the track, so an effect that plays the negated input d samples later shows one
// run at d. Session scripts write what it kept to a file (see ArdourSessionScripts.h).
#include <map>
#include <string>
#include <vector>

namespace ardourtest {

struct DelayProbeRecord {
  static constexpr long kSilent = -1;  // both sides 0
  static constexpr long kWrong = -2;   // not the negation of an index on both sides
  struct Run {
    long index;     // the first sample's, in the probe's count
    long position;  // the transport's
    long delay;     // samples, or kSilent or kWrong
  };
  struct Call {
    long position;
    long frames;
  };
  // kept < 0: no such file. stream: the probe's count after the last sample kept.
  long kept = -1, lost = 0, first = -1, next = -1, jumps = 0, stream = 0;
  std::vector<Run> runs;
  std::vector<Call> shortCalls;
};

// The samples of one pass of the transport (from a start or a loop's wrap to the next).
struct DelayPass {
  long position = 0;  // where it starts
  long samples = 0, exact = 0, silent = 0, wrong = 0;
  std::map<long, long> otherDelays;  // delay -> samples
  // "from 48000: 72000 samples, 69544 at 4096, 2200 at 3584, 256 silent, 0 wrong"
  std::string Describe(long delay) const;
};

// Indices wrap at this many samples.
constexpr long kIndexWrap = 1 << 20;

const char* IndexSourceScript();
// The index an Index Source sample holds on its left side; -1 when it holds none.
long SourceIndexOf(float left);
const char* DelayProbeScript();

DelayProbeRecord ReadDelayProbe(const std::string& path);
// The record's passes, `delay` counted as exact.
std::vector<DelayPass> DelayPasses(const DelayProbeRecord& record, long delay);

}  // namespace ardourtest
