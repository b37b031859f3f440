#pragma once
// The command line of pelorin-sim-unit.

#include <optional>
#include <string>
#include <vector>

#include "sim/UnitConfig.h"

namespace simunit {

struct SimUnitOptions {
  UnitConfig unit;
  std::uint32_t dropEvery = 0;
  std::uint32_t duplicateEvery = 0;
  // A file another process made for the unit's answers (sim/AnswerBoard.h); empty: none.
  std::string answersFile;
  bool verbose = false;
};

// The options to run with, or none with the status to end with: 0 after the help, 2 for
// a bad command line (both already printed).
std::optional<SimUnitOptions> ParseSimUnitOptions(const std::vector<std::string>& arguments, int& status);

}  // namespace simunit
