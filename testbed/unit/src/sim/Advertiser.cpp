/*
 * Announces the unit over DNS-SD under a given name and withdraws the announcement on Stop or
 * destruction. The registration handle is also the state: null means not advertising.
 */
#include "sim/Advertiser.h"

namespace simunit {

Advertiser::~Advertiser() { Stop(); }

bool Advertiser::Start(const std::string& name, std::uint32_t hostOrderAddress, std::string* why) {
  if (registration_) {
    if (why) *why = "already advertising";
    return false;
  }
  if (name.empty()) {
    if (why) *why = "the unit has no name to advertise";
    return false;
  }
  const win::DNSStatus status = win::DNSRegistrationCreate(name.c_str(), "_quorvin._tcp", "local", kAdvertisedPort,
                                                           hostOrderAddress, &registration_);
  if (status != win::kDNSNoErr) {
    // Cleared so that a failed attempt leaves nothing for Stop to release and Start can be tried
    // again.
    registration_ = nullptr;
    if (why) *why = "cannot advertise \"" + name + "\" (DNS-SD status " + std::to_string(status) + ")";
    return false;
  }
  return true;
}

void Advertiser::Stop() {
  if (!registration_) return;
  win::DNSRegistrationRelease(registration_);
  registration_ = nullptr;
}

}  // namespace simunit
