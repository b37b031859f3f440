#pragma once
// A simulated Pelorin unit on one IPv4 address: it owns the unit's services and
// starts and stops them together: streaming (UDP 50000), patches (TCP 51000) and
// control (TCP 52000).

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "sim/Advertiser.h"
#include "sim/ControlService.h"
#include "sim/PatchService.h"
#include "sim/UdpStreamingService.h"
#include "sim/UnitConfig.h"

namespace simunit {

class SimUnit {
 public:
  explicit SimUnit(UnitConfig config = {});
  ~SimUnit();
  SimUnit(const SimUnit&) = delete;
  SimUnit& operator=(const SimUnit&) = delete;

  // Binds the unit's address and starts its services; false, with the reason, when
  // the address is not an IPv4 address or is taken.
  bool Start(std::string* why = nullptr);
  // Stops every service and joins its threads; safe to call more than once.
  void Stop();
  bool Running() const;

  const std::string& Address() const { return address_; }
  const std::string& Name() const { return name_; }
  // True while the unit is advertised over DNS-SD.
  bool Advertising() const { return advertiser_.Advertising(); }
  // The address as a host-order value, as the client library takes unit addresses;
  // 0 when the configured text is not an address.
  std::uint32_t AddressValue() const { return addressValue_; }

  UdpStreamingService& Streaming() { return *streaming_; }
  const UdpStreamingService& Streaming() const { return *streaming_; }
  PatchService& Patches() { return *patches_; }
  const PatchService& Patches() const { return *patches_; }
  ControlService& Control() { return *control_; }
  const ControlService& Control() const { return *control_; }

  // Lock-step hooks: each returns false when the deadline passes first.
  bool WaitForRequest(std::uint32_t sequence, std::chrono::milliseconds timeout) const;
  bool WaitAnswered(std::uint32_t sequence, std::chrono::milliseconds timeout) const;
  bool WaitAnsweredThrough(std::uint32_t sequence, std::chrono::milliseconds timeout) const;

 private:
  std::string address_;
  std::uint32_t addressValue_ = 0;
  std::string name_;
  bool advertise_ = false;
  Advertiser advertiser_;
  std::unique_ptr<UdpStreamingService> streaming_;
  std::unique_ptr<PatchService> patches_;
  std::unique_ptr<ControlService> control_;
};

}  // namespace simunit
