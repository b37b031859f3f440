#pragma once
// A stand-in for a unit's streaming port: a plain UDP socket bound to <address>:50000
// that records what the client sends and sends datagrams back to the client.
#include <cstdint>
#include <optional>
#include <vector>

#include "codec/BigEndian.h"

class FakeUnit {
 public:
  explicit FakeUnit(std::uint32_t address, std::uint16_t port = 50000);
  ~FakeUnit();
  FakeUnit(const FakeUnit&) = delete;
  FakeUnit& operator=(const FakeUnit&) = delete;

  std::uint32_t address() const { return address_; }

  // The next datagram from the client, waiting up to two seconds; also learns the
  // client's address. Nothing when none came.
  std::optional<unitcodec::Bytes> Receive();
  // Datagrams waiting right now, without blocking.
  std::vector<unitcodec::Bytes> ReceiveWaiting();
  bool KnowsClient() const { return clientKnown_; }
  // Sends to the client that another fake unit has heard from.
  void UseClientOf(const FakeUnit& other);

  // Sends the datagrams to the client in order and returns once all of them sit in
  // the client's receive queue, so a single drain sees every one.
  void Deliver(const std::vector<unitcodec::Bytes>& datagrams);

 private:
  std::uint32_t address_;
  int fd_ = -1;
  int fenceFd_ = -1;
  bool clientKnown_ = false;
  std::uint32_t clientAddress_ = 0;
  std::uint16_t clientPort_ = 0;
};
