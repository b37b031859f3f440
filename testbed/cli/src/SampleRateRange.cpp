/*
 * Builds the range's wording from the limits, so they agree.
 */
#include "SampleRateRange.h"

namespace testbedcli {

std::string SampleRateRange::text() {
  return "a whole number of hertz from " + std::to_string(kLowest) + " to " + std::to_string(kHighest);
}

}  // namespace testbedcli
