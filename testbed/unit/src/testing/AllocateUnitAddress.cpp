/*
 * Picks a unit address from the running test's full name plus a process-wide call count, so
 * repeated calls within one test use different seeds; failure is reported to the test and returns
 * an empty string.
 */
#include "testing/AllocateUnitAddress.h"

#include <gtest/gtest.h>

#include <atomic>

#include "sim/UnitAddress.h"

namespace simunit {

std::string AllocateUnitAddress() {
  static std::atomic<unsigned> calls{0};
  std::string seed = "outside a test";
  if (const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info())
    seed = std::string(test->test_suite_name()) + "." + test->name();
  seed += "#" + std::to_string(calls++);
  std::string why;
  std::string address = PickUnitAddress(seed, &why);
  if (address.empty()) ADD_FAILURE() << "no unit address for " << seed << ": " << why;
  return address;
}

}  // namespace simunit
