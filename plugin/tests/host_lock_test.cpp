// Host calls that meet a lock another thread holds: a host's getters while the editor
// holds the state lock (a pop-up menu waiting for a person), and a host whose time
// query takes a lock of its own that its GUI thread holds while it sets the block size.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Quorvin.h"
#include "TestHost.h"
#include "sim/SimUnit.h"
#include "testing/AllocateUnitAddress.h"
#include "vst/PluginEntry.h"

namespace {

using quorvintest::kWait;

struct Getter {
  const char* what;
  std::function<std::string(Quorvin&)> read;
};

void PrintTo(const Getter& getter, std::ostream* out) { *out << getter.what; }

std::string HostLockDisplay(Quorvin& plugin, VstInt32 index) {
  char text[64] = {};
  plugin.getParameterDisplay(index, text);
  return text;
}

const Getter kGetters[] = {
    {"parameter 0 display", [](Quorvin& p) { return HostLockDisplay(p, 0); }},
    {"parameter 1 display", [](Quorvin& p) { return HostLockDisplay(p, 1); }},
    {"parameter 2 display", [](Quorvin& p) { return HostLockDisplay(p, 2); }},
    {"current program", [](Quorvin& p) { return std::to_string(p.getProgram()); }},
    {"program name",
     [](Quorvin& p) {
       char name[kVstMaxProgNameLen + 1] = {};
       p.getProgramName(name);
       return std::string(name);
     }},
    {"program name by index",
     [](Quorvin& p) {
       char name[kVstMaxProgNameLen + 1] = {};
       p.getProgramNameIndexed(0, 3, name);
       return std::string(name);
     }},
    {"unit index", [](Quorvin& p) { return std::to_string(p.getUnitIndex()); }},
    {"unit name",
     [](Quorvin& p) {
       char name[kUnitNameBytes];
       const bool named = p.readUnitName(name);
       return std::string(named ? "named " : "unnamed ") + name;
     }},
    // Through the instance interface, as the client library's other users see it.
    {"unit name pointer",
     [](Quorvin& p) {
       const char* name = p.getUnitName();
       return name ? std::string("named ") + name : std::string("unnamed ");
     }},
    {"connection state", [](Quorvin& p) { return std::to_string(p.getConnectionState()); }},
    {"routing", [](Quorvin& p) { return std::to_string(p.getRouting()); }},
    {"MIDI target", [](Quorvin& p) { return std::to_string(p.getMidiTarget()); }},
    {"manual address flag", [](Quorvin& p) { return std::to_string(p.hasManualAddress()); }},
    {"manual address", [](Quorvin& p) { return std::to_string(p.getManualAddress()); }},
    {"manual address listed", [](Quorvin& p) { return std::to_string(p.listsManualAddress()); }},
};

class GetterUnderHeldStateLockTest : public testing::TestWithParam<Getter> {};

TEST_P(GetterUnderHeldStateLockTest, AnswersAsWithoutTheLock) {
  auto plugin = quorvintest::MakePlugin();
  ASSERT_TRUE(plugin);
  plugin->setProgram(2);
  char name[] = "Held";
  plugin->setProgramName(name);
  plugin->setParameter(2, 0.0f);
  // A unit of its own on the manual entry, which nothing answers.
  plugin->setManualAddress(quorvintest::Address(simunit::AllocateUnitAddress()));
  plugin->selectUnit(kUnitIndexManual);
  const std::string expected = GetParam().read(*plugin);

  auto held = plugin->lockState();
  auto answer = std::async(std::launch::async, [&] { return GetParam().read(*plugin); });
  // A safety net only: the answer comes at once, or never while the lock is held.
  const bool answered = answer.wait_for(kWait) == std::future_status::ready;
  held.unlock();
  EXPECT_TRUE(answered) << "waited for the state lock";
  EXPECT_EQ(answer.get(), expected);
}

INSTANTIATE_TEST_SUITE_P(Getters, GetterUnderHeldStateLockTest, testing::ValuesIn(kGetters));

// Another thread changes the unit under the state lock, as the fallback tick thread does
// in a host that never pumps: every answer is that of one whole state.
class GetterWhileTheUnitChangesTest : public testing::TestWithParam<Getter> {};

TEST_P(GetterWhileTheUnitChangesTest, AnswersAsOneWholeState) {
  auto plugin = quorvintest::MakePlugin();
  ASSERT_TRUE(plugin);
  // Two programs apart in every field the getters read, each applied in one step.
  ProgramRecord manual = plugin->workingRecord();
  manual.manualAddress = quorvintest::Address(simunit::AllocateUnitAddress());
  manual.manualAddressValid = 1;
  manual.unitAddress = manual.manualAddress;
  manual.unitAddressValid = 1;
  manual.unitIndex = kUnitIndexManual;
  manual.routing = 3;
  manual.midiTarget = 2;
  std::snprintf(manual.unitName, sizeof manual.unitName, "Unit M");
  manual.unitNameValid = 1;
  ProgramRecord none = plugin->workingRecord();
  none.manualAddressValid = 0;
  none.unitAddressValid = 0;
  none.unitIndex = kUnitIndexNone;
  none.routing = 5;
  none.midiTarget = 1;
  std::snprintf(none.unitName, sizeof none.unitName, "Another unit, named longer");
  none.unitNameValid = 0;
  plugin->applyProgram(&manual);
  const std::string selected = GetParam().read(*plugin);
  plugin->applyProgram(&none);
  const std::string unselected = GetParam().read(*plugin);

  std::atomic<bool> changing{true};
  std::thread changer([&] {
    for (int i = 0; i < 200; ++i) plugin->applyProgram(i % 2 ? &none : &manual);
    changing = false;
  });
  std::string strange;
  int reads = 0;
  while (changing.load()) {
    const std::string answer = GetParam().read(*plugin);
    if (answer != selected && answer != unselected) strange = answer;
    ++reads;
  }
  changer.join();
  EXPECT_EQ(strange, "") << "neither \"" << selected << "\" nor \"" << unselected << "\" after " << reads << " reads";
}

INSTANTIATE_TEST_SUITE_P(Getters, GetterWhileTheUnitChangesTest, testing::ValuesIn(kGetters));

// A lock of the host's own, held as a flag under a mutex so that the time query's wait
// has a safety net a race detector follows: a timed mutex's timed lock
// (pthread_mutex_clocklock) is one ThreadSanitizer does not see.
class HostLock {
 public:
  void Take() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    freed_.notify_all();
  }
  // Takes it and lets it go again, as the host's query does; false when it stayed held
  // past the safety net.
  bool PassThrough(std::chrono::seconds safetyNet) {
    std::unique_lock lock(mutex_);
    return freed_.wait_for(lock, safetyNet, [this] { return !held_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  bool held_ = false;
};

// A host whose time query takes a lock of its own; its GUI thread holds it while it
// sets the block size.
HostLock g_hostTimeLock;
std::atomic<bool> g_timeQueryLocks{false};
std::atomic<bool> g_timeQueryGaveUp{false};
std::promise<void>* g_timeAsked = nullptr;  // set before the audio thread starts
VstTimeInfo g_lockingHostTime{};
constexpr std::chrono::seconds kHostLockSafetyNet{20};

VstIntPtr LockingHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
  switch (opcode) {
    case audioMasterVersion:
      return kVstVersion;
    case audioMasterGetTime:
      if (g_timeQueryLocks.load()) {
        if (std::promise<void>* asked = std::exchange(g_timeAsked, nullptr)) asked->set_value();
        if (!g_hostTimeLock.PassThrough(kHostLockSafetyNet)) {
          g_timeQueryGaveUp = true;
          return 0;
        }
      }
      return reinterpret_cast<VstIntPtr>(&g_lockingHostTime);
    case audioMasterGetProductString:
      std::strncpy(static_cast<char*>(ptr), "pelorin-locking-host", kVstMaxProductStrLen);
      return 1;
    case audioMasterIOChanged:
    case audioMasterWantMidi:
      return 1;
    default:
      return 0;
  }
}

TEST(HostTimeLockTest, TheBlockAsksTheTimeBeforeTakingTheProcessingLock) {
  simunit::UnitConfig config;
  config.address = simunit::AllocateUnitAddress();
  simunit::SimUnit unit(config);
  std::string why;
  ASSERT_TRUE(unit.Start(&why)) << why;
  auto plugin = std::make_unique<Quorvin>(&LockingHost);
  ASSERT_FALSE(constructionFailed());
  plugin->setSampleRate(static_cast<float>(quorvintest::kSampleRate));
  plugin->setManualAddress(unit.AddressValue());
  plugin->selectUnit(-1);
  plugin->setBlockSize(256);
  plugin->resume();
  g_lockingHostTime = VstTimeInfo{};
  g_lockingHostTime.sampleRate = quorvintest::kSampleRate;
  g_lockingHostTime.nanoSeconds = 1e9;

  g_hostTimeLock.Take();
  std::promise<void> asked;
  g_timeAsked = &asked;
  g_timeQueryGaveUp = false;
  g_timeQueryLocks = true;
  std::thread audio([&] {
    quorvintest::Block block(256);
    block.Process(*plugin, 256);
  });
  const bool timeAsked = asked.get_future().wait_for(kWait) == std::future_status::ready;
  // The host's GUI thread, holding its lock, changes the block size.
  if (timeAsked) plugin->setBlockSize(512);
  g_hostTimeLock.Release();
  audio.join();
  g_timeQueryLocks = false;
  EXPECT_TRUE(timeAsked);
  EXPECT_FALSE(g_timeQueryGaveUp.load()) << "the block size change waited for the block holding the processing lock";
  EXPECT_EQ(plugin->getBufferFrames(), 512);
}

}  // namespace
