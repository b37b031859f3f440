/*
 * Puts a UDP streaming service behind an IPv4 address given as text. The constructor builds the
 * service, Start hands it the parsed address, and the waits are passed on to the service's
 * recording of requests and answers.
 */
#include "sim/SimUnit.h"

#include <utility>

#include "sim/UnitAddress.h"

namespace simunit {

SimUnit::SimUnit(UnitConfig config)
    : address_(std::move(config.address)),
      streaming_(std::make_unique<UdpStreamingService>(std::move(config.streaming))) {
  // Reads the member, since config.address has been moved from. A bad address is not reported
  // until Start, which parses it again and refuses before it touches the service.
  if (const auto parsed = ParseIPv4(address_)) addressValue_ = *parsed;
}

SimUnit::~SimUnit() { Stop(); }

bool SimUnit::Start(std::string* why) {
  if (!ParseIPv4(address_)) {
    if (why) *why = "not an IPv4 address: \"" + address_ + "\"";
    return false;
  }
  return streaming_->Start(addressValue_, why);
}

void SimUnit::Stop() { streaming_->Stop(); }

bool SimUnit::Running() const { return streaming_->Running(); }

bool SimUnit::WaitForRequest(std::uint32_t sequence, std::chrono::milliseconds timeout) const {
  return streaming_->Recording().WaitForRequest(sequence, timeout);
}

bool SimUnit::WaitAnswered(std::uint32_t sequence, std::chrono::milliseconds timeout) const {
  return streaming_->Recording().WaitAnswered(sequence, timeout);
}

bool SimUnit::WaitAnsweredThrough(std::uint32_t sequence, std::chrono::milliseconds timeout) const {
  return streaming_->Recording().WaitAnsweredThrough(sequence, timeout);
}

}  // namespace simunit
