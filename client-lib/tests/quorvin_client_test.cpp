// The streaming client's settings, counter, instance registry and lifetime. Each
// test runs in its own process with an empty registry.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Lock.h"
#include "QuorvinClient.h"
#include "QuorvinClientObject.h"
#include "StreamMutex.h"
#include "test_support.h"
#include "support/FakeInstance.h"
#include "testing/QuorvinClientHooks.h"
#include "win/registry.h"
#include "win/testing/registry.h"

namespace {

constexpr const char* kKey = "Software\\Oramel Research\\Quorvin";

void CreateKey() {
  win::HKEY key = nullptr;
  ASSERT_EQ(
      win::RegCreateKeyEx(win::HKEY_CURRENT_USER, kKey, 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
  win::RegCloseKey(key);
}

void StoreValue(win::DWORD type, const void* data, win::DWORD size) {
  win::HKEY key = nullptr;
  ASSERT_EQ(
      win::RegCreateKeyEx(win::HKEY_CURRENT_USER, kKey, 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
  ASSERT_EQ(win::RegSetValueEx(key, "Latency", 0, type, static_cast<const win::BYTE*>(data), size), 0);
  win::RegCloseKey(key);
}

// The stored "Latency" as a DWORD; nothing when it is missing or of another type.
std::optional<win::DWORD> StoredLatency() {
  for (const auto& value : win::registry_debug::ListValues(win::HKEY_CURRENT_USER, kKey)) {
    if (value.name != "Latency" || value.type != win::REG_DWORD || value.bytes.size() != 4) continue;
    win::DWORD stored = 0;
    std::memcpy(&stored, value.bytes.data(), sizeof stored);
    return stored;
  }
  return std::nullopt;
}

struct LatencyCase {
  std::string name;
  void (*store)();
  unsigned latency;
  std::optional<win::DWORD> storedAfter;
  friend void PrintTo(const LatencyCase& c, std::ostream* os) { *os << c.name; }
};

void StoreDword(win::DWORD value) { StoreValue(win::REG_DWORD, &value, sizeof value); }

class StoredLatencyTable : public testing::TestWithParam<LatencyCase> {};

TEST_P(StoredLatencyTable, GivesTheLatencyInBlocks) {
  GetParam().store();
  QuorvinClient::QuorvinClient client;
  EXPECT_EQ(client.BufferLatency(), GetParam().latency);
  EXPECT_EQ(StoredLatency(), GetParam().storedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Values, StoredLatencyTable,
    testing::Values(LatencyCase{"NoKeyWritesFour", [] {}, 8, 4},
                    LatencyCase{"KeyWithoutValue", [] { CreateKey(); }, 8, std::nullopt},
                    LatencyCase{"One", [] { StoreDword(1); }, 2, 1}, LatencyCase{"Eight", [] { StoreDword(8); }, 16, 8},
                    LatencyCase{"Nine", [] { StoreDword(9); }, 8, 9}, LatencyCase{"Zero", [] { StoreDword(0); }, 8, 0},
                    LatencyCase{"String", [] { StoreValue(win::REG_SZ, "4", 2); }, 8, std::nullopt},
                    LatencyCase{"ShortBinary", [] { StoreValue(win::REG_BINARY, "\x02", 1); }, 8, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(QuorvinClient, SetBufferLatencyStoresHalfTellsEveryInstanceAndLastsAcrossARestart) {
  FakeInstance a, b;
  {
    QuorvinClient::QuorvinClient client;
    client.AddInstance(&a);
    client.AddInstance(&b);
    client.AddInstance(&a);

    client.SetBufferLatency(7);

    EXPECT_EQ(client.BufferLatency(), 7u);
    EXPECT_EQ(StoredLatency(), 3u);
    EXPECT_EQ(a.latencies, (std::vector<std::uint32_t>{7, 7}));
    EXPECT_EQ(b.latencies, (std::vector<std::uint32_t>{7}));
  }
  QuorvinClient::QuorvinClient restarted;
  EXPECT_EQ(restarted.BufferLatency(), 6u);
}

TEST(QuorvinClient, BufferCountMovesOnlyForLaterTimes) {
  QuorvinClient::QuorvinClient client;
  struct Step {
    std::optional<std::uint32_t> set;
    double time;
    std::uint32_t counter;
  };
  const Step steps[] = {
      {std::nullopt, 0.0, 0}, {std::nullopt, 5.0, 1}, {std::nullopt, 5.0, 1},   {std::nullopt, 4.0, 1},
      {std::nullopt, 6.5, 2}, {100, 6.5, 100},        {std::nullopt, 7.0, 101}, {0xffffffffu, 8.0, 0},
  };
  for (const auto& step : steps) {
    if (step.set) client.SetBufferCount(*step.set);
    EXPECT_EQ(client.BufferCount(step.time), step.counter) << "time " << step.time;
  }
}

// The host's clock: the same time for every instance of a host block, or a fresh
// time on every query, or per block with instance C a rounding step off the others.
enum class HostClock { PerBlock, Fresh, Rounded };

TEST(QuorvinClient, NextBlockMovesTheCounterOncePerHostBlockInAnyOrderWithAnyClock) {
  for (HostClock clock : {HostClock::PerBlock, HostClock::Fresh}) {
    QuorvinClient::QuorvinClient client;
    std::vector<FakeInstance> instances(4);
    for (auto& instance : instances) client.AddInstance(&instance);
    std::vector<std::size_t> order{0, 1, 2, 3};
    double now = 0.0;
    for (std::uint32_t block = 1; block <= 24; ++block) {
      // Each host block runs every instance once, in an order of its own.
      std::next_permutation(order.begin(), order.end());
      for (std::size_t index : order) {
        FakeInstance& instance = instances[index];
        if (clock == HostClock::Fresh || index == order.front()) now += 1.0;
        instance.bufferCount = client.NextBlock(&instance, now);
        ASSERT_EQ(instance.bufferCount, block)
            << "instance " << index << " in host block " << block << (clock == HostClock::Fresh ? ", fresh clock" : "");
      }
    }
    for (auto& instance : instances) client.RemoveInstance(&instance);
  }
}

struct NextBlockCase {
  std::string name;
  // One group per host block; in a group an upper-case letter is an instance that
  // runs, a lower-case one an instance that goes away before the block. An instance
  // is created and registered before the first block it runs in.
  std::string script;
  HostClock clock;
  std::uint32_t start;  // the counter set first
  // The instances tell how far their transport moved since their last block.
  bool transport = false;
  // The steady clock when each host block's calls begin, in host blocks; empty: not read.
  std::vector<double> steady = {};
  friend void PrintTo(const NextBlockCase& c, std::ostream* os) { *os << c.name << " \"" << c.script << "\""; }
};

class NextBlockTable : public testing::TestWithParam<NextBlockCase> {};

TEST_P(NextBlockTable, EveryInstanceOfAHostBlockTakesTheNextNumber) {
  const NextBlockCase& c = GetParam();
  QuorvinClient::QuorvinClient client;
  client.SetBufferCount(c.start);
  std::map<char, FakeInstance> instances;
  std::map<char, std::uint32_t> lastRun;
  std::uint32_t block = c.start;
  double now = 1.0;
  std::istringstream groups(c.script);
  for (std::string group; groups >> group;) {
    ++block;
    if (c.clock != HostClock::Fresh) now += 1.0;
    for (char who : group) {
      const auto upper = static_cast<char>(std::toupper(static_cast<unsigned char>(who)));
      if (upper != who) {
        client.RemoveInstance(&instances[upper]);
      } else if (instances.find(who) == instances.end()) {
        client.AddInstance(&instances[who]);
      }
    }
    for (char who : group) {
      if (!std::isupper(static_cast<unsigned char>(who))) continue;
      FakeInstance& instance = instances[who];
      if (c.clock == HostClock::Fresh) now += 1.0;
      const double time = c.clock == HostClock::Rounded && who == 'C' ? std::nextafter(now, 1e9) : now;
      const auto ran = lastRun.find(who);
      QuorvinClient::BlockStart start;
      start.timeValue = time;
      // The transport moves a block's frames per host block, for every instance.
      if (c.transport && ran != lastRun.end()) start.advance = 256.0 * (block - ran->second);
      if (const std::size_t index = block - c.start - 1; index < c.steady.size()) {
        start.seconds = 1.0;
        start.now = c.steady[index] + 0.01 * static_cast<double>(group.find(who));
      }
      lastRun[who] = block;
      instance.bufferCount = client.NextBlock(&instance, start);
      EXPECT_EQ(instance.bufferCount, block) << who << " in host block " << block - c.start;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, NextBlockTable,
    testing::Values(NextBlockCase{"BackAfterAPauseFirst", "ABC ABC AB AB CAB ABC", HostClock::PerBlock, 0},
                    NextBlockCase{"BackAfterAPauseInTheMiddle", "ABC ABC AB AB ACB BCA", HostClock::PerBlock, 0},
                    NextBlockCase{"BackAfterAPauseInTheMiddleFresh", "ABC ABC AB AB ACB BCA", HostClock::Fresh, 0},
                    NextBlockCase{"NewcomerFirst", "AB AB AB NAB ABN", HostClock::PerBlock, 0},
                    NextBlockCase{"NewcomerInTheMiddle", "AB AB AB ANB NBA", HostClock::PerBlock, 0},
                    NextBlockCase{"NewcomerInTheMiddleFresh", "AB AB AB ANB NBA", HostClock::Fresh, 0},
                    NextBlockCase{"ReopenedSession", "AB AB AB abCD DC", HostClock::PerBlock, 0},
                    NextBlockCase{"ReopenedSessionFresh", "AB AB AB abCD DC", HostClock::Fresh, 0},
                    NextBlockCase{"CounterSetFromOutside", "AB BA AB", HostClock::Fresh, 500},
                    NextBlockCase{"WrapsAround", "AB BA AB", HostClock::PerBlock, 0xfffffffeu},
                    NextBlockCase{"BackAfterAPauseInTheMiddleRounded", "ABC ABC AB AB ACB BCA", HostClock::Rounded, 0},
                    NextBlockCase{"BackAfterAPauseFirstRounded", "ABC ABC AB AB CAB ABC", HostClock::Rounded, 0},
                    NextBlockCase{"BackAfterOneBlockFirstFresh", "ABC AB CAB ABC", HostClock::Fresh, 0, true},
                    NextBlockCase{"BackAfterOneBlockLastFresh", "ABC AB ABC CAB", HostClock::Fresh, 0, true},
                    NextBlockCase{"BackAfterTenBlocksFirstFresh", "ABC AB AB AB AB AB AB AB AB AB AB CBA BAC",
                                  HostClock::Fresh, 0, true},
                    NextBlockCase{"BackAfterOneBlockFirstWrapping", "ABC AB CAB ABC", HostClock::Fresh, 0xfffffffeu,
                                  true},
                    // A stall, then a host catching up: the block under way began late, and by the
                    // steady clock alone the next cycle looks like the same one.
                    NextBlockCase{"BackAfterAPauseFirstAfterACatchUp",
                                  "ABC ABC AB AB CAB ABC",
                                  HostClock::PerBlock,
                                  0,
                                  false,
                                  {1.0, 2.0, 3.9, 4.6, 5.0, 6.0}}),
    [](const auto& info) { return info.param.name; });

// An instance placed past its own last block by what the others' places suggest (no
// transport, a fresh clock) is told so, and the replies before it then stay silent; placed
// by its transport, or one block on by the count, it is not.
TEST(QuorvinClient, APlaceGuessedPastTheInstancesOwnLastBlockIsToldAsSuch) {
  for (const bool transport : {false, true}) {
    SCOPED_TRACE(transport ? "with a transport" : "without one");
    QuorvinClient::QuorvinClient client;
    client.SetBufferCount(10);
    FakeInstance a, b;
    client.AddInstance(&a);
    client.AddInstance(&b);
    double now = 1.0;
    const auto next = [&](FakeInstance& instance, std::uint32_t blocksSince, bool& guessed) {
      QuorvinClient::BlockStart start;
      start.timeValue = now += 1.0;
      if (transport) start.advance = 256.0 * blocksSince;
      const std::uint32_t block = client.NextBlock(&instance, start, &guessed);
      instance.bufferCount = block;
      return block;
    };
    bool guessed = true;
    next(a, 1, guessed);
    next(b, 1, guessed);
    // The host leaves b out of one cycle.
    const std::uint32_t skipped = next(a, 1, guessed);
    EXPECT_FALSE(guessed);
    EXPECT_EQ(next(a, 1, guessed), skipped + 1);
    EXPECT_FALSE(guessed) << "the next block by the count";
    EXPECT_EQ(next(b, 2, guessed), skipped + 1);
    EXPECT_EQ(guessed, !transport) << "back two blocks on";
    EXPECT_EQ(next(a, 1, guessed), skipped + 2);
    EXPECT_EQ(next(b, 1, guessed), skipped + 2);
    EXPECT_FALSE(guessed) << "one block on again";
    client.RemoveInstance(&a);
    client.RemoveInstance(&b);
  }
}

TEST(QuorvinClient, RegistryKeepsDuplicatesAndRemovesOneEntryAtATime) {
  QuorvinClient::QuorvinClient client;
  FakeInstance a, b, unknown;
  client.AddInstance(&a);
  client.AddInstance(&a);
  client.AddInstance(&b);
  client.AddInstance(nullptr);
  EXPECT_EQ(client.NumInstances(), 3u);

  client.RemoveInstance(&a);
  EXPECT_EQ(client.NumInstances(), 2u);
  EXPECT_EQ(a.updateChannelBusyCalls, 1);
  EXPECT_EQ(b.updateChannelBusyCalls, 1);

  client.RemoveInstance(&unknown);
  EXPECT_EQ(client.NumInstances(), 2u);
  EXPECT_EQ(a.updateChannelBusyCalls, 2);
  EXPECT_EQ(b.updateChannelBusyCalls, 2);
  EXPECT_EQ(unknown.updateChannelBusyCalls, 0);

  client.RemoveInstance(&a);
  client.RemoveInstance(&b);
  EXPECT_EQ(client.NumInstances(), 0u);
}

TEST(QuorvinClient, ChannelIsAvailableUnlessAnotherInstanceOnTheUnitClaimsIt) {
  constexpr std::uint32_t kUnit = 0x7f4d0102, kOtherUnit = 0x7f4d0103;
  QuorvinClient::QuorvinClient client;
  FakeInstance first(kUnit, 3), second(kUnit, 3), elsewhere(kOtherUnit, 6);
  first.claimedChannel = 3;
  elsewhere.claimedChannel = 6;
  client.AddInstance(&first);
  EXPECT_TRUE(client.ChannelAvailable(kUnit, 3, &first)) << "the only instance";

  client.AddInstance(&second);
  client.AddInstance(&elsewhere);
  EXPECT_FALSE(client.ChannelAvailable(kUnit, 3, &second));
  EXPECT_TRUE(client.ChannelAvailable(kUnit, 3, &first));
  EXPECT_TRUE(client.ChannelAvailable(kUnit, 4, &second));
  EXPECT_TRUE(client.ChannelAvailable(kUnit, 6, &second));
  EXPECT_FALSE(client.ChannelAvailable(kOtherUnit, 6, &second));
}

TEST(QuorvinClient, UpdateChannelBusyAsksEveryOtherInstance) {
  QuorvinClient::QuorvinClient client;
  FakeInstance a, b, c;
  client.AddInstance(&a);
  client.AddInstance(&b);
  client.AddInstance(&c);
  client.UpdateChannelBusy(&b);
  EXPECT_EQ(a.updateChannelBusyCalls, 1);
  EXPECT_EQ(b.updateChannelBusyCalls, 0);
  EXPECT_EQ(c.updateChannelBusyCalls, 1);
}

// A host destroys an instance on one thread while another instance's change calls
// every instance on another.
TEST(QuorvinClient, InstanceRemovedDuringAWalkIsNeverCalledAfterRemoveReturns) {
  QuorvinClient::QuorvinClient client;
  FakeInstance asker, first, removed;
  client.AddInstance(&asker);
  client.AddInstance(&first);
  client.AddInstance(&removed);
  int removedCallsAtReturn = -1;
  bool removing = false;
  first.duringCallout = [&] {
    if (std::exchange(removing, true)) return;  // the removal's own walk calls first again
    std::thread([&] {
      client.RemoveInstance(&removed);
      removedCallsAtReturn = removed.updateChannelBusyCalls;
    }).join();
  };
  client.UpdateChannelBusy(&asker);
  EXPECT_EQ(removedCallsAtReturn, 0);
  EXPECT_EQ(removed.updateChannelBusyCalls, 0) << "called after its removal";
  EXPECT_EQ(first.updateChannelBusyCalls, 2) << "once by the walk, once by the removal";
}

// Event flags a hook without captures can reach.
struct CalloutEvents {
  std::mutex mutex;
  std::condition_variable changed;
  bool removerWaits = false;
  bool removeReturned = false;

  void Set(bool CalloutEvents::*flag) {
    {
      std::lock_guard lock(mutex);
      this->*flag = true;
    }
    changed.notify_all();
  }
};
CalloutEvents calloutEvents;

TEST(QuorvinClient, RemoveInstanceWaitsForACalloutToItInProgress) {
  // The flags outlive a case; an earlier run of it in this process set them.
  calloutEvents.removerWaits = false;
  calloutEvents.removeReturned = false;
  QuorvinClient::QuorvinClient client;
  FakeInstance asker, busy;
  client.AddInstance(&asker);
  client.AddInstance(&busy);
  QuorvinClientTesting::SetCalloutWaitHook(
      [](const QuorvinInstance*) { calloutEvents.Set(&CalloutEvents::removerWaits); });
  std::thread remover;
  bool endedBeforeRemoveReturned = false;
  busy.duringCallout = [&] {
    remover = std::thread([&] {
      client.RemoveInstance(&busy);
      calloutEvents.Set(&CalloutEvents::removeReturned);
    });
    std::unique_lock lock(calloutEvents.mutex);
    // The time-out is only a safety net; either event ends the wait at once.
    calloutEvents.changed.wait_for(lock, std::chrono::seconds(30),
                                   [] { return calloutEvents.removerWaits || calloutEvents.removeReturned; });
    endedBeforeRemoveReturned = !calloutEvents.removeReturned;
  };
  client.SetBufferLatency(6);
  remover.join();
  QuorvinClientTesting::SetCalloutWaitHook(nullptr);
  EXPECT_TRUE(calloutEvents.removerWaits);
  EXPECT_TRUE(endedBeforeRemoveReturned) << "RemoveInstance returned while its instance was being called";
  EXPECT_EQ(client.NumInstances(), 1u);
}

// The audio thread never waits for the client mutex: a block runs to its end while
// a host thread that removes an instance holds the mutex.
struct HeldMutexEvents {
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false;
  bool blockDone = false;
  bool blockRanWhileHeld = false;
};
HeldMutexEvents heldMutex;

TEST(QuorvinClient, AudioBlockRunsWhileAHostThreadHoldsTheClientMutex) {
  // The flags outlive a case; an earlier run of it in this process set them.
  heldMutex.held = false;
  heldMutex.blockDone = false;
  heldMutex.blockRanWhileHeld = false;
  QuorvinClient::QuorvinClient client;
  FakeInstance asker, busy, player(0x7f4d0199, 3);
  client.AddInstance(&asker);
  client.AddInstance(&busy);
  client.AddInstance(&player);
  // Called with the mutex held: keeps it until the block is done, or the safety net ends.
  QuorvinClientTesting::SetCalloutWaitHook([](const QuorvinInstance*) {
    std::unique_lock lock(heldMutex.mutex);
    if (heldMutex.held) return;
    heldMutex.held = true;
    heldMutex.changed.notify_all();
    heldMutex.blockRanWhileHeld =
        heldMutex.changed.wait_for(lock, std::chrono::seconds(10), [] { return heldMutex.blockDone; });
  });
  std::thread remover;
  busy.duringCallout = [&] {
    remover = std::thread([&] { client.RemoveInstance(&busy); });
    {
      std::unique_lock lock(heldMutex.mutex);
      heldMutex.changed.wait_for(lock, std::chrono::seconds(30), [] { return heldMutex.held; });
    }
    float samples[64] = {};
    player.bufferCount = client.NextBlock(&player, 1.0);
    client.SendAudio(player.unitAddress, 3, nullptr, samples, samples, 64);
    client.ReceiveAudio();
    client.RequestAudio(nullptr);
    std::lock_guard lock(heldMutex.mutex);
    heldMutex.blockDone = true;
    heldMutex.changed.notify_all();
  };
  client.SetBufferLatency(6);
  remover.join();
  QuorvinClientTesting::SetCalloutWaitHook(nullptr);
  EXPECT_TRUE(heldMutex.held);
  EXPECT_TRUE(heldMutex.blockRanWhileHeld) << "the block waited for the client mutex";
  EXPECT_EQ(client.NumInstances(), 2u);
}

TEST(QuorvinClient, AddingAnInstanceClearsTheDropoutFlag) {
  QuorvinClient::QuorvinClient client;
  FakeInstance a;
  client.SetAudioDropouts(true);
  EXPECT_TRUE(client.AudioDropouts());
  client.AddInstance(&a);
  EXPECT_FALSE(client.AudioDropouts());
}

TEST(QuorvinClient, AfterShutdownEveryOperationDoesNothing) {
  QuorvinClient::QuorvinClient client;
  FakeInstance a(0x7f4d0104, 2);
  a.claimedChannel = 2;
  client.AddInstance(&a);
  client.SetBufferCount(5);
  client.Shutdown();

  client.AddInstance(&a);
  client.RemoveInstance(&a);
  client.SetBufferLatency(4);
  client.SetAudioDropouts(true);
  client.UpdateChannelBusy(nullptr);
  EXPECT_EQ(client.NumInstances(), 0u);
  EXPECT_EQ(client.BufferCount(10.0), 0u);
  EXPECT_EQ(client.BufferLatency(), 0u);
  EXPECT_FALSE(client.AudioDropouts());
  EXPECT_TRUE(client.ChannelAvailable(0x7f4d0104, 2, nullptr));
  EXPECT_EQ(a.updateChannelBusyCalls, 0);
  EXPECT_TRUE(a.latencies.empty());
  EXPECT_EQ(StoredLatency(), 4u) << "the value written at construction is left alone";

  float samples[64] = {};
  client.SendAudio(0x7f4d0104, 2, nullptr, samples, samples, 64);
  client.ReceiveAudio();
  client.RequestAudio(nullptr);
  // The processing lock outlives the teardown.
  client.ProcessLock();
  client.ProcessUnlock();
}

TEST(QuorvinClient, ExportsShareOneProcessWideClient) {
  StoreDword(3);
  FakeInstance a(0x7f4d0105, 1), b(0x7f4d0105, 1);
  a.claimedChannel = 1;
  QuorvinClient::AddInstance(&a);
  QuorvinClient::AddInstance(&b);
  EXPECT_EQ(QuorvinClient::NumInstances(), 2u);
  EXPECT_EQ(QuorvinClient::BufferLatency(), 6u);
  EXPECT_FALSE(QuorvinClient::ChannelAvailable(0x7f4d0105, 1, &b));

  QuorvinClient::SetBufferCount(41);
  EXPECT_EQ(QuorvinClient::BufferCount(1.0), 42u);
  QuorvinClient::SetAudioDropouts(true);
  EXPECT_TRUE(QuorvinClient::AudioDropouts());
  QuorvinClient::ProcessLock();
  QuorvinClient::ProcessUnlock();

  QuorvinClient::RemoveInstance(&a);
  QuorvinClient::RemoveInstance(&b);
  EXPECT_EQ(QuorvinClient::NumInstances(), 0u);
  EXPECT_EQ(b.updateChannelBusyCalls, 1);
}

TEST(QuorvinClient, FirstCallsFromManyThreadsMakeOneClient) {
  std::vector<FakeInstance> instances(8);
  std::vector<std::thread> threads;
  for (auto& instance : instances) threads.emplace_back([&instance] { QuorvinClient::AddInstance(&instance); });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(QuorvinClient::NumInstances(), 8u);
  for (auto& instance : instances) QuorvinClient::RemoveInstance(&instance);
}

TEST(Lock, EntersRecursivelyAndKeepsOtherThreadsOutWhileHeld) {
  Lock lock;
  EXPECT_EQ(lock.State(), Lock::kUsable);
  EXPECT_EQ(lock.Enter(), 0);
  EXPECT_EQ(lock.Enter(), 0);
  EXPECT_EQ(lock.Leave(), 0);  // still held once
  std::atomic<pid_t> otherId{0};
  std::atomic<bool> entered{false};
  std::atomic<bool> released{false};
  std::thread other([&] {
    otherId.store(gettid());
    EXPECT_EQ(lock.Enter(), 0);
    entered.store(true);
    EXPECT_TRUE(released.load()) << "entered while another thread held the lock";
    EXPECT_EQ(lock.Leave(), 0);
  });
  // Held until the other thread sleeps in Enter, or got in; the deadline is only a safety net.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!entered.load() && !testsupport::ThreadAsleep(otherId.load()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_FALSE(entered.load());
  released.store(true);
  EXPECT_EQ(lock.Leave(), 0);
  other.join();
  EXPECT_TRUE(entered.load());
}

// The stream mutex keeps its holders apart, and a thread that finds it held looks
// again for a while, then sleeps in the kernel until it is left, however many wait.
TEST(StreamMutex, KeepsOtherThreadsOutAndWakesTheWaitingOnes) {
  StreamMutex mutex;
  mutex.lock();
  std::atomic<pid_t> waiterId{0};
  std::atomic<bool> entered{false};
  std::atomic<bool> released{false};
  std::thread waiter([&] {
    waiterId.store(gettid());
    mutex.lock();
    entered.store(true);
    EXPECT_TRUE(released.load()) << "entered while another thread held the mutex";
    mutex.unlock();
  });
  // Held until the other thread sleeps in lock, or got in; the deadline is only a safety net.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!entered.load() && !testsupport::ThreadAsleep(waiterId.load()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_FALSE(entered.load());
  released.store(true);
  mutex.unlock();
  waiter.join();
  EXPECT_TRUE(entered.load());

  // Many threads at once: every increment under the mutex counts.
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  long counted = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        std::lock_guard held(mutex);
        ++counted;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counted, long{kThreads} * kRounds);
}

}  // namespace
