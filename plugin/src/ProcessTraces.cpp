#include "ProcessTraces.h"

#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>

#include "DebugMessage.h"
#include "ProcessSwitches.h"
#include "Quorvin.h"

namespace {

#define TRACE(function, ...) PrettyDebugMessage(__FILE_NAME__, function, __LINE__, __VA_ARGS__)

constexpr int kTraceCycle = 101;
constexpr int kTracedBlocks = 8;
constexpr int kDropoutCountdown = 5;

struct TimingSample {
  long seconds;
  long micros;
  VstInt32 frames;
  const void* plugin;
};

// Shared by all instances, as the traces are process-wide.
std::atomic<int> g_timeInfoCounter{0};
std::atomic<int> g_timingCounter{0};
std::atomic<int> g_levelsCounter{0};
TimingSample g_timing[kTracedBlocks];
float g_inPeak = 0.0f;
float g_outPeak = 0.0f;

int NextInCycle(std::atomic<int>& counter) {
  const int value = counter.load(std::memory_order_relaxed);
  counter.store(value + 1 >= kTraceCycle ? 0 : value + 1, std::memory_order_relaxed);
  return value;
}

// The local time as text, as the system's ctime prints it.
void LocalTimeText(char (&text)[64]) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  if (!asctime_r(&local, text)) text[0] = 0;
}

// Seconds within the current minute, with fractions.
double SecondsInMinute() {
  timeval now{};
  gettimeofday(&now, nullptr);
  return static_cast<double>(now.tv_sec % 60) + static_cast<double>(now.tv_usec) / 1e6;
}

float Peak(const float* samples, VstInt32 frames) {
  float peak = 0.0f;
  if (!samples) return peak;
  for (VstInt32 i = 0; i < frames; ++i) peak = std::max(peak, std::fabs(samples[i]));
  return peak;
}

}  // namespace

void ProcessTraces::beforeProcessing(const Quorvin& plugin, const VstTimeInfo& time, VstInt32 frames) {
  const ProcessSwitches& on = Switches();
  if (on.traceMidi.load(std::memory_order_relaxed) && midiSeen_) {
    TRACE("Quorvin::TraceMidi", " - [0x%p]: processReplacing called = %d", static_cast<const void*>(&plugin),
          static_cast<int>(plugin.getBufferCount()));
    midiSeen_ = false;
  }
  if (on.traceTimeInfo.load(std::memory_order_relaxed)) timeInfo(plugin, time, frames);
  if (on.traceTiming.load(std::memory_order_relaxed)) timing(plugin, time, frames);
  if (on.traceDropouts.load(std::memory_order_relaxed)) noteRing(plugin);
}

void ProcessTraces::afterProcessing(const Quorvin& plugin, const StreamSettingsValue& settings, float** inputs,
                                    float** outputs, VstInt32 frames) {
  const ProcessSwitches& on = Switches();
  if (on.traceDropouts.load(std::memory_order_relaxed)) dropouts(plugin, settings);
  if (on.traceLevels.load(std::memory_order_relaxed)) levels(plugin, inputs, outputs, frames);
}

void ProcessTraces::midi(const Quorvin& plugin, const VstEvents& events, const VstTimeInfo& time) {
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
    timeval now{};
    gettimeofday(&now, nullptr);
    g_timing[index] = {now.tv_sec, now.tv_usec, frames, &plugin};
    return;
  }
  if (index != kTracedBlocks) return;
  TRACE("Quorvin::TraceTiming", " - [%p] buffer timing ->", static_cast<const void*>(&plugin));
  const double rate = time.sampleRate > 0 ? time.sampleRate : 44100.0;
  for (int i = 0; i < kTracedBlocks; ++i) {
    double took = 0.0;
    if (i > 0) {
      const TimingSample& before = g_timing[i - 1];
      // Across a second boundary the two are taken to be one second apart.
      const long micros = g_timing[i].micros + (g_timing[i].seconds != before.seconds ? 1000000 : 0) - before.micros;
      took = static_cast<double>(micros) / 1000.0;
    }
    DebugMessagePrint("    [%d] took %.3f ms, duration %.3f ms, plugin %p\n", i, took,
                      static_cast<double>(g_timing[i].frames) * 1000.0 / rate, g_timing[i].plugin);
  }
}

void ProcessTraces::noteRing(const Quorvin& plugin) {
  for (int i = 0; i < ReceiveRing::kSlots; ++i) sequences_[static_cast<std::size_t>(i)] = plugin.ring_.sequenceAt(i);
  wasConnected_ = plugin.connected();
}

void ProcessTraces::dropouts(const Quorvin& plugin, const StreamSettingsValue& settings) {
  const void* self = &plugin;
  char when[64];
  const bool connected = plugin.connected();
  if (connected != wasConnected_) {
    LocalTimeText(when);
    DebugMessagePrint(connected ? "%s::%s(%d) - [%p] Connected at %s" : "%s::%s(%d) - [%p] Disconnected at %s",
                      "Quorvin", "Quorvin::TraceDropouts", __LINE__, self, when);
  }
  const double now = SecondsInMinute();
  for (int i = 0; i < ReceiveRing::kSlots; ++i) {
    const std::int64_t sequence = plugin.ring_.sequenceAt(i);
    if (sequence >= 0 && sequence != sequences_[static_cast<std::size_t>(i)]) {
      arrivals_[static_cast<std::size_t>(i)] = now;
    }
  }
  const bool counting = countdown_ > 0;
  if (!plugin.lastBlockPlayed_ && connected && settings.audioEnabled) {
    LocalTimeText(when);
    const std::uint32_t count = plugin.getBufferCount();
    DebugMessagePrint("%s::%s(%d) - [%p] dropout on buffer %d (%d) at %.3fs - %s", "Quorvin", "Quorvin::TraceDropouts",
                      __LINE__, self, static_cast<int>(count), static_cast<int>(count % ReceiveRing::kSlots), now,
                      when);
    if (!counting) countdown_ = kDropoutCountdown;
  }
  if (counting && --countdown_ == 0) {
    DebugMessagePrint("%s::%s(%d) - [%p] received buffers:\n", "Quorvin", "Quorvin::TraceDropouts", __LINE__, self);
    for (int i = 0; i < ReceiveRing::kSlots; ++i) {
      const std::int64_t sequence = plugin.ring_.sequenceAt(i);
      if (sequence < 0) continue;
      DebugMessagePrint("    bufr[%d] - %d at %.3fs\n", i, static_cast<int>(sequence),
                        arrivals_[static_cast<std::size_t>(i)]);
    }
  }
}

void ProcessTraces::levels(const Quorvin& plugin, float** inputs, float** outputs, VstInt32 frames) {
  if (inputs && kBuild.numInputs > 1) g_inPeak = std::max({g_inPeak, Peak(inputs[0], frames), Peak(inputs[1], frames)});
  g_outPeak = std::max({g_outPeak, Peak(outputs[0], frames), Peak(outputs[1], frames)});
  if (NextInCycle(g_levelsCounter) != kTraceCycle - 1) return;
  DebugMessagePrint("TraceLevels [%p]: in %.3f, out %.3f\n", static_cast<const void*>(&plugin),
                    static_cast<double>(g_inPeak), static_cast<double>(g_outPeak));
  g_inPeak = g_outPeak = 0.0f;
}
