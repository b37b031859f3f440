#pragma once
// The unit's DNS-SD advertisement: "<unit name>" of type "_quorvin._tcp" in "local",
// resolving to the unit's own IPv4 address, through the platform's registration
// calls (the scripted network in tests, Avahi inside the test namespace).
#include <cstdint>
#include <string>

#include "win/dnssd.h"

namespace simunit {

class Advertiser {
 public:
  // The patch service's port; clients never read it.
  static constexpr std::uint16_t kAdvertisedPort = 51000;

  Advertiser() = default;
  ~Advertiser();
  Advertiser(const Advertiser&) = delete;
  Advertiser& operator=(const Advertiser&) = delete;

  // False, with the reason, when the name is empty or the service cannot be
  // advertised. A second start while advertising is refused.
  bool Start(const std::string& name, std::uint32_t hostOrderAddress, std::string* why = nullptr);
  // Withdraws the service, so browsers see it removed; safe to call more than once.
  void Stop();
  bool Advertising() const { return registration_ != nullptr; }

 private:
  win::DNSRegistrationRef registration_ = nullptr;
};

}  // namespace simunit
