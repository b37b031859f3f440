#pragma once
// The fault rules of one unit, with what each has matched and fired so far.
// Not thread-safe: the streaming service guards it.

#include <cstdint>
#include <random>
#include <vector>

#include "sim/FaultRule.h"

namespace simunit {

enum class FaultScope { Request, Reply };

class FaultPlan {
 public:
  explicit FaultPlan(std::uint32_t seed);

  void Add(const FaultRule& rule);
  void Clear();

  // The rules of `scope` that fire for this request (and reply channel), in the
  // order they were added. Each call counts as one match for every rule it matches.
  std::vector<FaultRule> Fire(FaultScope scope, std::uint32_t sequence, unsigned channel);

 private:
  struct Entry {
    FaultRule rule;
    std::uint64_t matches = 0;
    std::uint32_t fired = 0;
  };

  bool Matches(const Entry& entry, FaultScope scope, std::uint32_t sequence, unsigned channel) const;
  bool Chance(double probability);

  std::vector<Entry> entries_;
  std::mt19937 random_;
};

}  // namespace simunit
