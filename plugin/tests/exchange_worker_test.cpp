// The module's exchange thread outlives an exchange that fails with an exception.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "ExchangeWorker.h"
#include "TestHost.h"
#include "testing/ExchangeWorkerProbe.h"

namespace {

// Posts two exchanges that throw and one that does not under one owner, lets the worker settle,
// then runs the returned results on the test's own thread.
TEST(ExchangeWorkerTest, AnExchangeThatThrowsIsContainedAndItsResultStillComesBack) {
  ExchangeWorker& worker = ExchangeWorker::Get();
  const ExchangeWorker::Owner owner = worker.attach();
  std::atomic<bool> nextRan{false};
  int applied = 0;
  worker.post(
      owner, [] { throw std::runtime_error("the unit's reply made no sense"); }, [&applied] { ++applied; });
  // An int does not derive from std::exception, so a handler for that type alone would miss it.
  worker.post(
      owner, [] { throw 42; }, [&applied] { ++applied; });
  worker.post(
      owner, [&nextRan] { nextRan = true; }, [&applied] { ++applied; });
  ASSERT_TRUE(ExchangeWorkerProbe::WaitSettled(quorvintest::kWait));
  EXPECT_TRUE(nextRan);
  for (const auto& apply : worker.takeResults(owner)) apply();
  EXPECT_EQ(applied, 3);
  worker.detach(owner);
}

}  // namespace
