/*
 * Decides which fault rules apply to a request or to a reply. Rules are kept in the order added,
 * each with its own counts of matches and firings, and one call to Fire can return several. The
 * seed makes the random draws repeatable.
 */
#include "sim/FaultPlan.h"

namespace simunit {
namespace {

FaultScope ScopeOf(FaultKind kind) {
  return kind == FaultKind::Error || kind == FaultKind::Stall ? FaultScope::Request : FaultScope::Reply;
}

}  // namespace

FaultPlan::FaultPlan(std::uint32_t seed) : random_(seed) {}

void FaultPlan::Add(const FaultRule& rule) { entries_.push_back(Entry{rule}); }

void FaultPlan::Clear() { entries_.clear(); }

bool FaultPlan::Matches(const Entry& entry, FaultScope scope, std::uint32_t sequence, unsigned channel) const {
  const FaultRule& rule = entry.rule;
  if (ScopeOf(rule.kind) != scope) return false;
  if (rule.sequence && *rule.sequence != sequence) return false;
  // A channel given in a request-scoped rule is ignored.
  if (scope == FaultScope::Reply && rule.channel && *rule.channel != channel) return false;
  return true;
}

// Draws only for real chances, so that certain rules leave the sequence of draws alone.
bool FaultPlan::Chance(double probability) {
  if (probability >= 1.0) return true;
  if (probability <= 0.0) return false;
  // mt19937's output is fixed by the standard, unlike the distributions'.
  return static_cast<double>(random_()) / 4294967296.0 < probability;
}

std::vector<FaultRule> FaultPlan::Fire(FaultScope scope, std::uint32_t sequence, unsigned channel) {
  std::vector<FaultRule> fired;
  for (Entry& entry : entries_) {
    if (!Matches(entry, scope, sequence, channel)) continue;
    ++entry.matches;
    const std::uint32_t every = entry.rule.every == 0 ? 1 : entry.rule.every;
    // With every at 3, matches 3, 6 and 9 pass. Matches are counted before the limit and the
    // chance, so a failed draw still uses up its turn.
    if (entry.matches % every != 0) continue;
    // Limits firings, not matches, and comes before Chance so that a spent rule makes no draws.
    if (entry.rule.times && entry.fired >= *entry.rule.times) continue;
    if (!Chance(entry.rule.probability)) continue;
    ++entry.fired;
    fired.push_back(entry.rule);
  }
  return fired;
}

}  // namespace simunit
