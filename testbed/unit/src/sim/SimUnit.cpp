/*
 * Runs the streaming, patch and control services and an optional advertiser as one unit on one
 * IPv4 address. Start brings them up in that order, and when one fails it stops those already up
 * in reverse, so a failed start leaves no service it started running. The wait methods pass
 * straight to the streaming service's recording.
 */
#include "sim/SimUnit.h"

#include <utility>

#include "sim/UnitAddress.h"

namespace simunit {

SimUnit::SimUnit(UnitConfig config)
    : address_(std::move(config.address)),
      name_(std::move(config.name)),
      advertise_(config.advertise),
      streaming_(std::make_unique<UdpStreamingService>(std::move(config.streaming))),
      patches_(std::make_unique<PatchService>(std::move(config.patches))),
      control_(std::make_unique<ControlService>(std::move(config.control))) {
  // Text that does not parse is no error yet; Start parses it again and refuses with a reason.
  if (const auto parsed = ParseIPv4(address_)) addressValue_ = *parsed;
}

SimUnit::~SimUnit() { Stop(); }

bool SimUnit::Start(std::string* why) {
  if (!ParseIPv4(address_)) {
    if (why) *why = "not an IPv4 address: \"" + address_ + "\"";
    return false;
  }
  if (!streaming_->Start(addressValue_, why)) return false;
  if (!patches_->Start(addressValue_, why)) {
    streaming_->Stop();
    return false;
  }
  if (!control_->Start(addressValue_, why)) {
    patches_->Stop();
    streaming_->Stop();
    return false;
  }
  // Advertised last, so a client that resolves the unit finds its services up.
  if (advertise_ && !advertiser_.Start(name_, addressValue_, why)) {
    control_->Stop();
    patches_->Stop();
    streaming_->Stop();
    return false;
  }
  return true;
}

void SimUnit::Stop() {
  advertiser_.Stop();
  control_->Stop();
  patches_->Stop();
  streaming_->Stop();
}

// Streaming can stand for the whole unit, because Start stops it again whenever a later service
// fails.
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
