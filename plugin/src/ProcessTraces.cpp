/*
 * Prints diagnostics about audio blocks, each trace behind a switch of its own. The call before a
 * block prints host time and block timing and notes the ring's sequences and the connection; the
 * call after it compares against those notes, so the two must come in that order around the same
 * block. Dropout findings are queued as small notes, and writeNotes() later turns them into text,
 * which keeps the local-time conversion out of the block. Cycle counters, timing slots and level
 * peaks are shared by all instances, while the notes and the countdown belong to one.
 */
#include "ProcessTraces.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>

#include "DebugMessage.h"
#include "ProcessSwitches.h"
#include "Quorvin.h"
#include "StreamLockGuard.h"

namespace {

// A macro and not a function, so that __LINE__ names the place of the trace.
#define TRACE(function, ...) PrettyDebugMessage(__FILE_NAME__, function, __LINE__, __VA_ARGS__)

// The places run from 0 to 100. Time info prints at 0 to 7, timing collects at 0 to 7 and reports
// at 8, and levels report at 100.
constexpr int kTraceCycle = 101;
constexpr int kTracedBlocks = 8;
constexpr int kDropoutCountdown = 5;

// One block's time as the timing trace keeps it; the reporting block reads slots other
// audio threads may be writing, so every field is an atomic and `written` is stored last.
struct TimingSlot {
  std::atomic<long> seconds{0};
  std::atomic<long> micros{0};
  std::atomic<VstInt32> frames{0};
  std::atomic<const void*> plugin{nullptr};
  std::atomic<bool> written{false};
};

// Shared by all instances, as the traces are process-wide.
std::atomic<int> g_timeInfoCounter{0};
std::atomic<int> g_timingCounter{0};
std::atomic<int> g_levelsCounter{0};
// Slot i belongs to the block that drew place i in the timing cycle.
TimingSlot g_timing[kTracedBlocks];
std::atomic<float> g_inPeak{0.0f};
std::atomic<float> g_outPeak{0.0f};

// Each caller gets a place of its own in the cycle, whichever thread it runs on.
int NextInCycle(std::atomic<int>& counter) {
  int value = counter.load(std::memory_order_relaxed);
  // A failed exchange loads the current count into value, so the next place is worked out afresh.
  // On success value still holds the old count, which is the caller's place; after 100 comes 0.
  while (!counter.compare_exchange_weak(value, value + 1 >= kTraceCycle ? 0 : value + 1, std::memory_order_relaxed)) {
  }
  return value;
}

void RaiseTo(std::atomic<float>& peak, float value) {
  float seen = peak.load(std::memory_order_relaxed);
  // A failed exchange refreshes seen, so the loop ends as soon as another thread has stored a peak
  // at least as high. A NaN compares false and is never stored.
  while (value > seen && !peak.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
  }
}

// The wall clock without a time zone: the local time is made from it at the idle.
timespec WallNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

// Seconds within the current minute, with fractions.
double SecondsInMinute(const timespec& now) {
  return static_cast<double>(now.tv_sec % 60) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The local time as text, as the system's ctime prints it.
void LocalTimeText(std::time_t when, char (&text)[64]) {
  std::tm local{};
  localtime_r(&when, &local);
  // The text ends with a line break of its own, which is why the formats that print it last have
  // none.
  if (!asctime_r(&local, text)) text[0] = 0;
}

float Peak(const float* samples, VstInt32 frames) {
  float peak = 0.0f;
  // A missing channel counts as silence.
  if (!samples) return peak;
  for (VstInt32 i = 0; i < frames; ++i) peak = std::max(peak, std::fabs(samples[i]));
  return peak;
}

}  // namespace

QUORVIN_AUDIO_PATH void ProcessTraces::beforeProcessing(const Quorvin& plugin, const VstTimeInfo& time,
                                                        VstInt32 frames) {
  const ProcessSwitches& on = Switches();
  // Set by midi(), so only the first block after traced events prints this line.
  if (on.traceMidi.load(std::memory_order_relaxed) && midiSeen_) {
    TRACE("Quorvin::TraceMidi", " - [0x%p]: processReplacing called = %d", static_cast<const void*>(&plugin),
          static_cast<int>(plugin.getBufferCount()));
    midiSeen_ = false;
  }
  if (on.traceTimeInfo.load(std::memory_order_relaxed)) timeInfo(plugin, time, frames);
  if (on.traceTiming.load(std::memory_order_relaxed)) timing(plugin, time, frames);
  // Has to happen before the block is processed: dropouts() recognises arrivals and connection
  // changes by their difference from this.
  if (on.traceDropouts.load(std::memory_order_relaxed)) noteRing(plugin);
}

QUORVIN_AUDIO_PATH void ProcessTraces::afterProcessing(const Quorvin& plugin, const StreamSettingsValue& settings,
                                                       float** inputs, float** outputs, VstInt32 frames) {
  const ProcessSwitches& on = Switches();
  if (on.traceDropouts.load(std::memory_order_relaxed)) dropouts(plugin, settings);
  if (on.traceLevels.load(std::memory_order_relaxed)) levels(plugin, inputs, outputs, frames);
}

QUORVIN_AUDIO_PATH void ProcessTraces::midi(const Quorvin& plugin, const VstEvents& events, const VstTimeInfo& time) {
  if (!Switches().traceMidi.load(std::memory_order_relaxed)) return;
  TRACE("Quorvin::TraceMidi", " - [%p]: Buffer Count = %d", static_cast<const void*>(&plugin),
        static_cast<int>(plugin.getBufferCount()));
  DebugMessagePrint("   event count = %d\n", events.numEvents);
  DebugMessagePrint("   samplePos = %f\n", time.samplePos);
  DebugMessagePrint("   sampleRate = %f\n", time.sampleRate);
  DebugMessagePrint("   nanoSeconds = %f\n", time.nanoSeconds);
  midiSeen_ = true;
}

void ProcessTraces::timeInfo(const Quorvin& plugin, const VstTimeInfo& time, VstInt32 frames) {
  // The count runs over all instances, so with several of them the eight printed blocks of a cycle
  // can come from different plug-ins.
  if (NextInCycle(g_timeInfoCounter) >= kTracedBlocks) return;
  TRACE("Quorvin::TraceTimeInfo", " - [%p] timeinfo ->\n", static_cast<const void*>(&plugin));
  DebugMessagePrint("   samplePos = %f\n", time.samplePos);
  DebugMessagePrint("   sampleRate = %f\n", time.sampleRate);
  DebugMessagePrint("   nanoSeconds = %f\n", time.nanoSeconds);
  DebugMessagePrint("   ppqPos = %f\n", time.ppqPos);
  DebugMessagePrint("   tempo = %f\n", time.tempo);
  DebugMessagePrint("   barStartPos = %f\n", time.barStartPos);
  DebugMessagePrint("   cycleStartPos = %f\n", time.cycleStartPos);
  DebugMessagePrint("   cycleEndPos = %f\n", time.cycleEndPos);
  DebugMessagePrint("   timeSigNumerator = %d\n", time.timeSigNumerator);
  DebugMessagePrint("   timeSigDenominator = %d\n", time.timeSigDenominator);
  DebugMessagePrint("   smpteOffset = %d\n", time.smpteOffset);
  DebugMessagePrint("   smpteFrameRate = %d\n", time.smpteFrameRate);
  DebugMessagePrint("   samplesToNextClock = %d\n", time.samplesToNextClock);
  DebugMessagePrint("   flags = 0x%08x\n", static_cast<unsigned>(time.flags));
  DebugMessagePrint("   sampleFrames = %d\n", frames);
}

void ProcessTraces::timing(const Quorvin& plugin, const VstTimeInfo& time, VstInt32 frames) {
  const int index = NextInCycle(g_timingCounter);
  if (index < kTracedBlocks) {
    const timespec now = WallNow();
    TimingSlot& slot = g_timing[index];
    slot.seconds.store(static_cast<long>(now.tv_sec), std::memory_order_relaxed);
    slot.micros.store(now.tv_nsec / 1000, std::memory_order_relaxed);
    slot.frames.store(frames, std::memory_order_relaxed);
    slot.plugin.store(&plugin, std::memory_order_relaxed);
    // The release pairs with the acquire in the report below: whoever sees the mark also sees the
    // four fields stored before it.
    slot.written.store(true, std::memory_order_release);
    return;
  }
  // Place 8 writes the report; places 9 to 100 do nothing.
  if (index != kTracedBlocks) return;
  TRACE("Quorvin::TraceTiming", " - [%p] buffer timing ->", static_cast<const void*>(&plugin));
  // A host that gives no sample rate would otherwise make the durations below divide by zero.
  const double rate = time.sampleRate > 0 ? time.sampleRate : 44100.0;
  long seconds[kTracedBlocks] = {};
  long micros[kTracedBlocks] = {};
  for (int i = 0; i < kTracedBlocks; ++i) {
    // The exchange also clears the mark, so a slot not written again by the next report does not
    // show this cycle's time.
    TimingSlot& slot = g_timing[i];
    // A slot whose block has not written it yet shows no time.
    const bool written = slot.written.exchange(false, std::memory_order_acquire);
    seconds[i] = written ? slot.seconds.load(std::memory_order_relaxed) : 0;
    micros[i] = written ? slot.micros.load(std::memory_order_relaxed) : 0;
    double took = 0.0;
    // This is the time from the previous slot's stamp to this one, so the first slot has none.
    // With stamps of 999000 and 2000 microseconds in successive seconds, the span is 2000 +
    // 1000000 - 999000 = 3000, printed as 3.000 ms.
    if (i > 0) {
      // Across a second boundary the two are taken to be one second apart.
      const long span = micros[i] + (seconds[i] != seconds[i - 1] ? 1000000 : 0) - micros[i - 1];
      took = static_cast<double>(span) / 1000.0;
    }
    // The duration is how long the block's audio plays: 512 frames at 44100 give 11.610 ms. The
    // rate is the reporting block's and is applied to every slot, whichever plug-in filled it.
    DebugMessagePrint("    [%d] took %.3f ms, duration %.3f ms, plugin %p\n", i, took,
                      static_cast<double>(slot.frames.load(std::memory_order_relaxed)) * 1000.0 / rate,
                      slot.plugin.load(std::memory_order_relaxed));
  }
}

void ProcessTraces::noteRing(const Quorvin& plugin) {
  {
    // Any instance's receive may be filing into the ring, on any audio thread.
    const StreamLockGuard filing;
    for (int i = 0; i < ReceiveRing::kSlots; ++i) sequences_[static_cast<std::size_t>(i)] = plugin.ring_.sequenceAt(i);
  }
  wasConnected_ = plugin.connected();
}

// Compares the state after the block with what noteRing() stored before it. Up to three notes come
// out of one call, all with the same time, as the one note is pushed again with another kind.
void ProcessTraces::dropouts(const Quorvin& plugin, const StreamSettingsValue& settings) {
  const timespec wall = WallNow();
  TraceNote note;
  note.wallSeconds = wall.tv_sec;
  note.secondsInMinute = SecondsInMinute(wall);
  const bool connected = plugin.connected();
  if (connected != wasConnected_) {
    note.kind = connected ? TraceNote::Kind::Connected : TraceNote::Kind::Disconnected;
    notes_.push(note);
  }
  std::array<std::int64_t, ReceiveRing::kSlots> sequences;
  {
    // Only the copy is made under the lock; comparing and pushing wait until it is released, so
    // other instances' receives are held up briefly.
    const StreamLockGuard filing;
    for (int i = 0; i < ReceiveRing::kSlots; ++i) sequences[static_cast<std::size_t>(i)] = plugin.ring_.sequenceAt(i);
  }
  for (std::size_t i = 0; i < sequences.size(); ++i) {
    // A changed sequence means the slot was filled while this block was processed. The time kept
    // is that of this check, not of the reception itself.
    if (sequences[i] >= 0 && sequences[i] != sequences_[i]) arrivals_[i] = note.secondsInMinute;
  }
  // Read before a dropout can start the countdown, so the block that starts it does not count
  // itself.
  const bool counting = countdown_ > 0;
  // Silence is a dropout only while the unit is connected and audio is enabled.
  if (!plugin.lastBlockPlayed_ && connected && settings.audioEnabled) {
    note.kind = TraceNote::Kind::Dropout;
    note.bufferCount = plugin.getBufferCount();
    notes_.push(note);
    // A further dropout during the countdown is noted but does not restart it, so a run of
    // dropouts cannot put off the report for good.
    if (!counting) countdown_ = kDropoutCountdown;
  }
  // With a start value of 5, the ring's contents are reported on the fifth traced block after the
  // dropout, which shows what arrived late.
  if (counting && --countdown_ == 0) {
    note.kind = TraceNote::Kind::ReceivedBuffers;
    note.sequences = sequences;
    note.arrivals = arrivals_;
    notes_.push(note);
  }
}

void ProcessTraces::writeNotes(const Quorvin& plugin) {
  const void* self = &plugin;
  char when[64];
  // The note is read in place, so it is popped only after its lines are printed.
  for (const TraceNote* note = notes_.front(); note; notes_.pop(), note = notes_.front()) {
    switch (note->kind) {
      case TraceNote::Kind::Connected:
      case TraceNote::Kind::Disconnected:
        LocalTimeText(note->wallSeconds, when);
        DebugMessagePrint(note->kind == TraceNote::Kind::Connected ? "%s::%s(%d) - [%p] Connected at %s"
                                                                   : "%s::%s(%d) - [%p] Disconnected at %s",
                          "Quorvin", "Quorvin::TraceDropouts", __LINE__, self, when);
        break;
      case TraceNote::Kind::Dropout:
        LocalTimeText(note->wallSeconds, when);
        DebugMessagePrint("%s::%s(%d) - [%p] dropout on buffer %d (%d) at %.3fs - %s", "Quorvin",
                          "Quorvin::TraceDropouts", __LINE__, self, static_cast<int>(note->bufferCount),
                          static_cast<int>(note->bufferCount % ReceiveRing::kSlots), note->secondsInMinute, when);
        break;
      case TraceNote::Kind::ReceivedBuffers:
        DebugMessagePrint("%s::%s(%d) - [%p] received buffers:\n", "Quorvin", "Quorvin::TraceDropouts", __LINE__, self);
        for (std::size_t i = 0; i < note->sequences.size(); ++i) {
          // A negative sequence marks a slot without a block, and its arrival time means nothing.
          if (note->sequences[i] < 0) continue;
          DebugMessagePrint("    bufr[%d] - %d at %.3fs\n", static_cast<int>(i), static_cast<int>(note->sequences[i]),
                            note->arrivals[i]);
        }
        break;
    }
  }
  if (const unsigned lost = notes_.takeLost()) {
    DebugMessagePrint("%s::%s(%d) - [%p] %u dropout trace lines lost\n", "Quorvin", "Quorvin::TraceDropouts", __LINE__,
                      self, lost);
  }
}

void ProcessTraces::levels(const Quorvin& plugin, float** inputs, float** outputs, VstInt32 frames) {
  // The second input is read without asking whether the host passed it, so the build must have at
  // least two. The outputs are read unconditionally: the array must be there with two entries,
  // though either may be null.
  if (inputs && kBuild.numInputs > 1) RaiseTo(g_inPeak, std::max(Peak(inputs[0], frames), Peak(inputs[1], frames)));
  RaiseTo(g_outPeak, std::max(Peak(outputs[0], frames), Peak(outputs[1], frames)));
  // The last place of the cycle reports, so the peaks cover the blocks of all instances since the
  // previous report; the plug-in printed is just the one that drew this place.
  if (NextInCycle(g_levelsCounter) != kTraceCycle - 1) return;
  // Taking the peak and resetting it is one step, so a peak raised by another thread meanwhile
  // goes into this report or the next.
  const float in = g_inPeak.exchange(0.0f, std::memory_order_relaxed);
  const float out = g_outPeak.exchange(0.0f, std::memory_order_relaxed);
  DebugMessagePrint("TraceLevels [%p]: in %.3f, out %.3f\n", static_cast<const void*>(&plugin), static_cast<double>(in),
                    static_cast<double>(out));
}
