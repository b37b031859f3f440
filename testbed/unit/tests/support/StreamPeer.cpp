/*
 * Builds codec datagrams with predictable contents and carries raw bytes over one loopback UDP
 * socket. The constructor binds the socket before anything is sent, so the port a unit sees as the
 * source is the one Port() reports. Send throws when it fails, while Receive reports a timeout and
 * a socket error alike as an empty optional. Drain is a loop over Receive and ends on the first
 * empty result.
 */
#include "support/StreamPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "sim/UnitAddress.h"
#include "sim/UnitConfig.h"

namespace simunit::testing {

unitcodec::TimeInfo SampleTime(double sampleRate) {
  unitcodec::TimeInfo t;
  t.samplePos = 4096.0;
  t.sampleRate = sampleRate;
  t.nanoSeconds = 2.5e12;
  t.ppqPos = 7.75;
  t.tempo = 132.0;
  t.barStartPos = 4.0;
  t.cycleStartPos = 1.0;
  t.cycleEndPos = 9.0;
  t.timeSigNumerator = 7;
  t.timeSigDenominator = 8;
  t.smpteOffset = -3;
  t.smpteFrameRate = 5;
  t.samplesToNextClock = 11;
  t.flags = 0x3f02;
  return t;
}

unitcodec::AudioRequestDatagram MakeRequest(std::uint32_t sequence, std::uint16_t frames,
                                            const std::vector<unsigned>& channels, double sampleRate) {
  unitcodec::AudioRequestDatagram request;
  request.head.time = SampleTime(sampleRate);
  request.head.sequence = sequence;
  request.frames = frames;
  request.halfLatency = 4;
  for (unsigned channel : channels) request.AddChannel(channel);
  return request;
}

unitcodec::AudioDatagram MakeInput(std::uint32_t sequence, unsigned channel, std::uint16_t frames, float base) {
  unitcodec::AudioDatagram audio;
  audio.head.time = SampleTime();
  audio.head.sequence = sequence;
  audio.channel = static_cast<std::uint16_t>(channel);
  audio.frames = frames;
  // Planar layout: the left side fills the first `frames` samples and the right side the rest.
  // With 3 frames and base 10 that is 10, 11, 12, then 5, 5.5, 6.
  audio.samples.resize(2 * std::size_t{frames});
  for (std::size_t i = 0; i < frames; ++i) {
    audio.samples[i] = base + static_cast<float>(i);
    audio.samples[frames + i] = (base + static_cast<float>(i)) / 2;
  }
  return audio;
}

StreamPeer::StreamPeer() {
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error("cannot create the test's UDP socket");
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof local;
  // The port in `local` is still zero, so bind lets the kernel pick a free one and getsockname
  // reads it back. Tests running side by side therefore don't compete for a port.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) != 0)
    throw std::runtime_error("cannot bind the test's UDP socket");
  port_ = ntohs(local.sin_port);
}

StreamPeer::~StreamPeer() {
  if (fd_ >= 0) ::close(fd_);
}

void StreamPeer::Send(const std::string& unitAddress, const unitcodec::Bytes& bytes) {
  const auto address = ParseIPv4(unitAddress);
  if (!address) throw std::invalid_argument("not a unit address: " + unitAddress);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(*address);
  to.sin_port = htons(kStreamingPort);
  if (::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
    throw std::runtime_error("send to " + unitAddress + " failed");
}

std::optional<PeerDatagram> StreamPeer::Receive(std::chrono::milliseconds timeout) {
  pollfd wait{fd_, POLLIN, 0};
  if (::poll(&wait, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
  // Larger than any UDP payload over IPv4, so recvfrom never cuts a datagram short.
  unitcodec::Bytes buffer(65536);
  sockaddr_in from{};
  socklen_t length = sizeof from;
  // MSG_DONTWAIT keeps this from blocking past the timeout if the datagram poll announced is gone
  // by now, as Linux may drop one with a bad checksum.
  const ssize_t received =
      ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
  if (received < 0) return std::nullopt;
  buffer.resize(static_cast<std::size_t>(received));
  return PeerDatagram{std::move(buffer), FormatIPv4(ntohl(from.sin_addr.s_addr)), ntohs(from.sin_port)};
}

std::vector<PeerDatagram> StreamPeer::Drain(std::chrono::milliseconds quiet) {
  // A unit that keeps sending cannot hold the test here past this.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  std::vector<PeerDatagram> datagrams;
  // The deadline is checked only between receives, so the last one can overrun it by up to
  // `quiet`.
  while (std::chrono::steady_clock::now() < deadline)
    if (auto datagram = Receive(quiet))
      datagrams.push_back(std::move(*datagram));
    else
      break;
  return datagrams;
}

}  // namespace simunit::testing
