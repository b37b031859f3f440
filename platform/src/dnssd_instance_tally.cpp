/*
 * Keeps an instance count and the last reported address for each name. After two Added calls, two
 * Resolved calls with one address report once, and the second Removed returns true and forgets the
 * name, so a service that comes back is reported afresh.
 */
#include "dnssd_instance_tally.h"

namespace win::dnssd_internal {

void InstanceTally::Added(const std::string& name) { ++names_[name].instances; }

bool InstanceTally::Resolved(const std::string& name, std::uint32_t address) {
  const auto found = names_.find(name);
  // A resolver may still answer after its instance went.
  if (found == names_.end()) return false;
  NameState& state = found->second;
  if (state.reported && state.address == address) return false;
  state.reported = true;
  state.address = address;
  return true;
}

bool InstanceTally::Removed(const std::string& name) {
  const auto found = names_.find(name);
  if (found == names_.end()) return false;
  // Going from 2 to 1 leaves the entry and its address in place.
  if (--found->second.instances > 0) return false;
  names_.erase(found);
  return true;
}

}  // namespace win::dnssd_internal
