#pragma once
// The sample rates the testbed's hosts and its simulated unit run at, and the words
// their options use for them.
#include <string>

namespace testbedcli {

class SampleRateRange {
 public:
  static constexpr long kLowest = 8000;
  static constexpr long kHighest = 384000;

  // "a whole number of hertz from 8000 to 384000"
  static std::string text();
};

}  // namespace testbedcli
