#pragma once
// Avahi reports a service once per interface and protocol. The tally turns that into
// one report per name: resolved when the name's address is new or changed, removed
// only when the last instance of the name has gone, so a loss on one interface does
// not drop a service that is still visible on another.
#include <cstdint>
#include <map>
#include <string>

namespace win::dnssd_internal {

class InstanceTally {
 public:
  void Added(const std::string& name);
  // True when this resolution is to be reported.
  bool Resolved(const std::string& name, std::uint32_t address);
  // True when that was the last instance of the name.
  bool Removed(const std::string& name);

 private:
  struct NameState {
    unsigned instances = 0;
    bool reported = false;
    std::uint32_t address = 0;
  };
  std::map<std::string, NameState> names_;
};

}  // namespace win::dnssd_internal
