#pragma once
// The far end a test drives a simulated unit with: a plain UDP socket on
// 127.0.0.1 that sends datagrams built by the unit's codec and collects replies.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec/DatagramCodec.h"

namespace simunit::testing {

using namespace std::chrono_literals;

struct PeerDatagram {
  unitcodec::Bytes bytes;
  std::string sourceAddress;
  std::uint16_t sourcePort = 0;
};

// Time information with a distinct value in every field.
unitcodec::TimeInfo SampleTime(double sampleRate = 48000.0);

unitcodec::AudioRequestDatagram MakeRequest(std::uint32_t sequence, std::uint16_t frames,
                                            const std::vector<unsigned>& channels, double sampleRate = 48000.0);
// Input audio whose left side runs base, base + 1, ... and whose right side is its half.
unitcodec::AudioDatagram MakeInput(std::uint32_t sequence, unsigned channel, std::uint16_t frames, float base);

class StreamPeer {
 public:
  StreamPeer();
  ~StreamPeer();
  StreamPeer(const StreamPeer&) = delete;
  StreamPeer& operator=(const StreamPeer&) = delete;

  std::uint16_t Port() const { return port_; }
  void Send(const std::string& unitAddress, const unitcodec::Bytes& bytes);

  // The next datagram, or none when the deadline passes first.
  std::optional<PeerDatagram> Receive(std::chrono::milliseconds timeout);
  // Every datagram that arrives until none has come for `quiet`.
  std::vector<PeerDatagram> Drain(std::chrono::milliseconds quiet = 200ms);

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace simunit::testing
