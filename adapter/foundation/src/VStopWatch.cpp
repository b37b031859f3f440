/*
 * Stores the performance counter at construction and keeps the length of one tick in seconds for
 * the whole process.
 */
#include "VStopWatch.h"

#include <atomic>
#include <mutex>
#include <new>

#include "win/perf.h"

namespace VFoundation {

namespace {

VClassSlot g_stopWatchRecord{nullptr};
std::once_flag g_tickOnce;
std::atomic<double> g_tickSeconds{0.0};

VObject* MakeStopWatch(VClass*) { return new (std::nothrow) VStopWatch(); }

void InitializeRecord(VClass*) { VStopWatch::InitializeClass(); }

}  // namespace

VClass* VStopWatch::StaticClass() {
  return VClass::Obtain(g_stopWatchRecord, {"VStopWatch", &VObject::StaticClass, &MakeStopWatch, &InitializeRecord,
                                            nullptr, sizeof(VStopWatch)});
}

void VStopWatch::InitializeClass() {
  // Runs once per process, even when threads arrive together; a failed query is not tried again.
  std::call_once(g_tickOnce, [] {
    win::LARGE_INTEGER frequency{};
    if (win::QueryPerformanceFrequency(&frequency) && frequency.QuadPart != 0) {
      // A frequency of 10000000 ticks per second gives 0.0000001.
      g_tickSeconds.store(1.0 / static_cast<double>(frequency.QuadPart));
    }
  });
}

// Gives 0.0 until InitializeClass has run, and also afterwards if no frequency was available.
double VStopWatch::TickSeconds() { return g_tickSeconds.load(); }

VStopWatch::VStopWatch() : VObject(VStopWatch::StaticClass()) {
  win::LARGE_INTEGER count{};
  if (win::QueryPerformanceCounter(&count)) m_startCount = count.QuadPart;
}

VStopWatch::~VStopWatch() = default;

}  // namespace VFoundation
