// The gate between a plug-in's processing on the audio thread and the changes of its
// processing state on other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "ProcessingGate.h"
#include "testing/ProcessingGateProbe.h"

namespace {

// Waits for an event another thread causes; the deadline is only a safety net.
template <typename Condition>
bool WaitFor(Condition condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(ProcessingGate, AChangeWaitsForTheBlockInProgressAndABlockMeetingAChangeIsNotProcessed) {
  ProcessingGate gate;
  ASSERT_TRUE(gate.TryEnterBlock());
  std::atomic<bool> changing{false};
  std::promise<void> finish;
  std::thread change([&] {
    gate.Close();
    changing = true;
    finish.get_future().wait();
    gate.Open();
  });
  // The change has begun: it cannot go on while the block runs.
  ASSERT_TRUE(WaitFor([&] { return ProcessingGateProbe::ChangeBegun(gate); }));
  EXPECT_FALSE(changing.load());
  gate.LeaveBlock();
  ASSERT_TRUE(WaitFor([&] { return changing.load(); }));
  EXPECT_FALSE(gate.TryEnterBlock());
  finish.set_value();
  change.join();
  EXPECT_TRUE(gate.TryEnterBlock());
  gate.LeaveBlock();
}

TEST(ProcessingGate, ChangesNestAndAChangeFromInsideTheBlockOnItsThreadGoesAhead) {
  ProcessingGate gate;
  gate.Close();
  gate.Close();
  gate.Open();
  EXPECT_FALSE(gate.TryEnterBlock());
  gate.Open();
  ASSERT_TRUE(gate.TryEnterBlock());
  // A plug-in calling its host back from its block, on the block's thread.
  gate.Close();
  gate.Open();
  gate.LeaveBlock();
  // Another thread's change still waits for nothing once the block has ended.
  std::thread([&] { ProcessingGate::Closed closed(gate); }).join();
  EXPECT_TRUE(gate.TryEnterBlock());
  gate.LeaveBlock();
}

}  // namespace
