// A block whose reply is missing while another audio thread drains waits for that drain
// to end, asleep and for a bounded while, and then finds the reply the drain filed; and
// the count of events it sleeps on, which wakes every sleeper. Drains are held open
// through a hook; the unit stand-in has the address 127.77.5.<n>.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "EventCount.h"
#include "QuorvinClientObject.h"
#include "codec/DatagramCodec.h"
#include "support/FakeInstance.h"
#include "support/FakeUnit.h"
#include "test_support.h"
#include "testing/DrainWaits.h"

namespace {

using namespace std::chrono_literals;

// Only a safety net: no wait here runs out unless what it waits for never comes.
constexpr std::chrono::milliseconds kDrainTestNet{20000};
// The bound of a wait that only the event may end: longer than the net, so that an event
// that never wakes the sleeper fails the test rather than ending its sleep late.
constexpr std::chrono::milliseconds kPastTheNet = 2 * kDrainTestNet;

constexpr std::uint32_t DrainTestAddress(int n) {
  return (127u << 24) | (77u << 16) | (5u << 8) | static_cast<std::uint32_t>(n);
}

// The shared block counter while a test runs; the instance at it plays the block the
// latency (8) back.
constexpr std::uint32_t kDrainTestCounter = 3000;
constexpr std::uint32_t kDrainTestPlayed = kDrainTestCounter - 8;

// Waits until `thread` sleeps in the kernel once `ready` holds, or `done` holds; false
// when the safety net ran out first.
template <typename Ready, typename Done>
bool AwaitAsleep(const std::atomic<pid_t>& thread, Ready ready, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + kDrainTestNet;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done() || (ready() && testsupport::ThreadAsleep(thread.load()))) return true;
    std::this_thread::yield();
  }
  return false;
}

// --- The count a waiter sleeps on ----------------------------------------------

// Every thread asleep on the count wakes when it moves, and says that it moved.
TEST(EventCount, OneEventWakesEverySleeper) {
  testsupport::CheckSafetyNet(kPastTheNet);
  constexpr int kSleepers = 3;
  EventCount count;
  const std::uint32_t seen = count.Count();
  std::atomic<pid_t> ids[kSleepers]{};
  std::atomic<int> returned{0};
  std::vector<std::future<bool>> moved;
  for (int i = 0; i < kSleepers; ++i) {
    moved.push_back(std::async(std::launch::async, [&, i] {
      ids[i].store(gettid());
      const bool past = count.AwaitPast(seen, kPastTheNet);
      ++returned;
      return past;
    }));
  }
  for (auto& id : ids) {
    EXPECT_TRUE(AwaitAsleep(
        id, [&] { return id.load() != 0; }, [&] { return returned.load() > 0; }));
  }
  EXPECT_EQ(returned.load(), 0) << "a sleeper returned before the count moved";

  count.Add();
  for (auto& past : moved) {
    ASSERT_EQ(past.wait_for(kDrainTestNet), std::future_status::ready) << "the event never woke a sleeper";
    EXPECT_TRUE(past.get());
  }
  EXPECT_EQ(count.Count(), seen + 1);
}

// Without a sleeper nothing waits: a count already past answers at once, and one that
// never moves runs out its bound, however short.
TEST(EventCount, AnswersAtOnceWhenPastAndRunsOutWhenNothingComes) {
  struct Row {
    const char* what;
    int eventsBefore;
    bool past;
  };
  const Row rows[] = {
      {"one event before the wait", 1, true},
      {"several events before the wait", 5, true},
      {"no event at all", 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EventCount count;
    const std::uint32_t seen = count.Count();
    for (int i = 0; i < row.eventsBefore; ++i) count.Add();
    EXPECT_EQ(count.AwaitPast(seen, 1ms), row.past);
  }
}

// --- A block's wait for a drain under way ----------------------------------------

// The hook's gate: while closed, the drain that comes to it stays under way.
struct DrainGate {
  std::mutex mutex;
  std::condition_variable changed;
  bool closed = false;
  bool entered = false;
};
DrainGate drainGate;

void HoldDrainAtGate() {
  std::unique_lock lock(drainGate.mutex);
  if (!drainGate.closed) return;
  drainGate.entered = true;
  drainGate.changed.notify_all();
  drainGate.changed.wait(lock, [] { return !drainGate.closed; });
}

// One client, a unit stand-in and an instance on it that plays kDrainTestPlayed.
class DrainWait : public testing::Test {
 protected:
  void SetUp() override {
    drainGate.closed = false;
    drainGate.entered = false;
    QuorvinClientTesting::SetDrainHook(&HoldDrainAtGate);
  }

  void TearDown() override {
    OpenGate();
    for (auto& thread : threads_) thread.join();
    QuorvinClientTesting::SetDrainHook(nullptr);
    QuorvinClientTesting::SetLongestDrainWait(0us);
  }

  void StartUnit(int n) {
    unit_ = std::make_unique<FakeUnit>(DrainTestAddress(n));
    // Only a block asked for gets its reply filed: the block the instance plays was
    // asked for before it came (with no instance yet, the request goes nowhere).
    client_.SetBufferCount(kDrainTestPlayed);
    client_.RequestAudio(nullptr);
    client_.SetBufferCount(kDrainTestCounter);
    instance_ = std::make_unique<FakeInstance>(unit_->address(), 2);
    instance_->bufferCount = kDrainTestCounter;
    client_.AddInstance(instance_.get());
    // A request teaches the unit the client's port.
    client_.RequestAudio(nullptr);
    bool asked = false;
    while (!asked) {
      auto datagram = unit_->Receive();
      ASSERT_TRUE(datagram) << "no request reached the unit";
      asked = unitcodec::PeekKind(*datagram) == unitcodec::DatagramKind::AudioRequest;
    }
  }

  // Queues the reply the instance plays in the client's socket.
  void DeliverPlayedReply() {
    unitcodec::AudioDatagram reply;
    reply.head.sequence = kDrainTestPlayed;
    reply.channel = 2;
    reply.frames = 64;
    reply.samples.assign(2u * 64, 0.5f);
    unit_->Deliver({unitcodec::EncodeAudio(reply)});
  }

  // A drain on a thread of its own, under way until OpenGate.
  void StartHeldDrain() {
    {
      std::lock_guard lock(drainGate.mutex);
      drainGate.closed = true;
    }
    threads_.emplace_back([this] { client_.ReceiveAudio(); });
    std::unique_lock lock(drainGate.mutex);
    ASSERT_TRUE(drainGate.changed.wait_for(lock, kDrainTestNet, [] { return drainGate.entered; }))
        << "the drain never began";
  }

  void OpenGate() {
    std::lock_guard lock(drainGate.mutex);
    drainGate.closed = false;
    drainGate.changed.notify_all();
  }

  // A block's wait on a thread of its own: its kernel id, and whether a drain ended.
  void StartWaiter() {
    std::promise<bool> ended;
    drainEnded_ = ended.get_future();
    threads_.emplace_back([this, ended = std::move(ended)]() mutable {
      waiterId_.store(gettid());
      ended.set_value(client_.AwaitDrainUnderWay());
    });
  }

  bool Ready(const std::future<bool>& future, std::chrono::milliseconds within = 0ms) const {
    return future.wait_for(within) == std::future_status::ready;
  }

  bool Played() {
    client_.StreamLock();
    const bool played = instance_->Slot(kDrainTestPlayed % 17)->header.sequence == kDrainTestPlayed;
    client_.StreamUnlock();
    return played;
  }

  QuorvinClient::QuorvinClient client_;
  std::unique_ptr<FakeUnit> unit_;
  std::unique_ptr<FakeInstance> instance_;
  std::atomic<pid_t> waiterId_{0};
  std::future<bool> drainEnded_;
  std::vector<std::thread> threads_;
};

// A reply that came just before the block is in the drain under way: the block sleeps
// until that drain ends, and finds the reply filed.
TEST_F(DrainWait, BlockSleepsUntilTheDrainUnderWayEndsAndFindsItsReplyFiled) {
  testsupport::CheckSafetyNet(kPastTheNet);
  // This test's own pace must not run the bound out.
  QuorvinClientTesting::SetLongestDrainWait(kPastTheNet);
  StartUnit(1);
  DeliverPlayedReply();
  StartHeldDrain();
  const std::uint64_t waitsBefore = QuorvinClientTesting::DrainWaits();
  StartWaiter();

  EXPECT_TRUE(AwaitAsleep(
      waiterId_, [&] { return QuorvinClientTesting::DrainWaits() > waitsBefore && waiterId_.load() != 0; },
      [&] { return Ready(drainEnded_); }));
  ASSERT_FALSE(Ready(drainEnded_)) << "the block stopped waiting while the drain was under way";
  EXPECT_FALSE(Played()) << "filed before the drain went on";

  OpenGate();
  ASSERT_TRUE(Ready(drainEnded_, kDrainTestNet)) << "the drain's end never woke the block";
  EXPECT_TRUE(drainEnded_.get());
  EXPECT_TRUE(Played());
}

// A drain held past the bound: the block gives up on it while it is still under way.
TEST_F(DrainWait, BlockGivesUpOnADrainHeldPastTheBound) {
  testsupport::CheckSafetyNet(kDrainTestNet);
  StartUnit(2);
  StartHeldDrain();
  const std::uint64_t waitsBefore = QuorvinClientTesting::DrainWaits();
  StartWaiter();

  ASSERT_TRUE(Ready(drainEnded_, kDrainTestNet)) << "the wait ignored its bound";
  EXPECT_FALSE(drainEnded_.get());
  EXPECT_EQ(QuorvinClientTesting::DrainWaits(), waitsBefore + 1);
}

// Without a drain under way a block does not wait at all.
TEST_F(DrainWait, BlockDoesNotWaitWithoutADrainUnderWay) {
  StartUnit(3);
  struct Row {
    const char* what;
    bool drainFirst;
  };
  const Row rows[] = {
      {"before any drain", false},
      {"after a drain ended", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.drainFirst) client_.ReceiveAudio();
    const std::uint64_t waitsBefore = QuorvinClientTesting::DrainWaits();
    EXPECT_FALSE(client_.AwaitDrainUnderWay());
    EXPECT_EQ(QuorvinClientTesting::DrainWaits(), waitsBefore);
  }
}

}  // namespace
