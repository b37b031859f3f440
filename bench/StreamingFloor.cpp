#include "StreamingFloor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "BenchUnits.h"
#include "QuorvinClientObject.h"
#include "codec/DatagramCodec.h"
#include "sim/SimUnit.h"
#include "sim/UnitConfig.h"

namespace bench {

namespace {

// The client's latency of 8 blocks, halved on the wire.
constexpr std::uint8_t kHalfLatency = 4;
constexpr std::size_t kSequenceOffset = 104;
constexpr std::size_t kSamplesOffset = unitcodec::kAudioHeadBytes;
// As the client counts a queued datagram's cost beside its bytes, and the request and
// the unit's error replies of a block.
constexpr std::size_t kBookkeepingBytes = 1024;
constexpr std::size_t kBlockExtraBytes = 5 * (sizeof(AudioRequestPacket) + kBookkeepingBytes);

// Every floor of the run numbers its blocks on from the last, far from the client's
// numbers, so the units never take one floor's block for another's.
std::uint32_t nextSequence = 1u << 30;

sockaddr_in UnitAddress(const simunit::SimUnit& unit) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(unit.AddressValue());
  address.sin_port = htons(simunit::kStreamingPort);
  return address;
}

void Send(int socket, const simunit::SimUnit& unit, const std::vector<std::uint8_t>& bytes) {
  const sockaddr_in to = UnitAddress(unit);
  ::sendto(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

unitcodec::TimeInfo BlockTime() {
  unitcodec::TimeInfo time;
  time.sampleRate = 44100.0;
  time.tempo = 120.0;
  return time;
}

float FirstSample(const std::vector<std::uint8_t>& reply) {
  std::uint32_t word = 0;
  std::memcpy(&word, reply.data() + kSamplesOffset, sizeof word);
  word = ntohl(word);
  float sample = 0;
  std::memcpy(&sample, &word, sizeof sample);
  return sample;
}

}  // namespace

StreamingFloor::StreamingFloor(const std::vector<simunit::SimUnit*>& units, int frames,
                               const std::vector<float>& levels)
    : levels_(levels), sequence_(nextSequence) {
  const std::size_t audioBytes = unitcodec::kAudioHeadBytes + 2 * sizeof(float) * static_cast<std::size_t>(frames);
  for (std::size_t u = 0; u < units.size(); ++u) {
    UnitLink link;
    link.unit = units[u];
    link.firstInstance = static_cast<int>(u) * kChannelsPerUnit;
    link.instances = std::min(kChannelsPerUnit, Instances() - link.firstInstance);
    link.socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (link.socket < 0) valid_ = false;
    // What the client asks for on each unit's socket: room for a block of the unit's
    // datagrams and their bookkeeping, never less than its least.
    const int bytes = static_cast<int>(std::max<std::size_t>(
        QuorvinClient::QuorvinClient::kSocketBufferBytes,
        static_cast<std::size_t>(link.instances) * (audioBytes + kBookkeepingBytes) + kBlockExtraBytes));
    ::setsockopt(link.socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    ::setsockopt(link.socket, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
    unitcodec::AudioRequestDatagram request;
    request.head.time = BlockTime();
    request.frames = static_cast<std::uint16_t>(frames);
    request.halfLatency = kHalfLatency;
    for (int i = 0; i < link.instances; ++i) request.AddChannel(static_cast<unsigned>(i));
    link.request = unitcodec::EncodeAudioRequest(request);
    links_.push_back(std::move(link));
  }
  for (int i = 0; i < Instances(); ++i) {
    unitcodec::AudioDatagram audio;
    audio.head.time = BlockTime();
    audio.channel = static_cast<std::uint16_t>(i % kChannelsPerUnit);
    audio.frames = static_cast<std::uint16_t>(frames);
    audio.samples.assign(2 * static_cast<std::size_t>(frames), levels_[static_cast<std::size_t>(i)]);
    audio_.push_back(unitcodec::EncodeAudio(audio));
    replies_.emplace_back(audioBytes);
  }
  replyBytes_.assign(levels_.size(), -1);
  Number(sequence_);
}

StreamingFloor::~StreamingFloor() {
  for (const UnitLink& link : links_)
    if (link.socket >= 0) ::close(link.socket);
  nextSequence = sequence_ + 1;
}

void StreamingFloor::Step(int instance) {
  const UnitLink& link = links_[static_cast<std::size_t>(instance / kChannelsPerUnit)];
  Send(link.socket, *link.unit, audio_[static_cast<std::size_t>(instance)]);
  // The first instance's drain takes every reply waiting; the last sends the requests.
  if (instance == 0) ReceiveReplies();
  if (instance == Instances() - 1) SendRequests();
}

void StreamingFloor::ReceiveReplies() {
  for (const UnitLink& link : links_) {
    for (int i = link.firstInstance; i < link.firstInstance + link.instances; ++i) {
      std::vector<std::uint8_t>& reply = replies_[static_cast<std::size_t>(i)];
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const long received = ::recvfrom(link.socket, reply.data(), reply.size(), MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&from), &length);
      replyBytes_[static_cast<std::size_t>(i)] = received;
      if (received < 0) break;
    }
  }
}

void StreamingFloor::SendRequests() {
  for (const UnitLink& link : links_) Send(link.socket, *link.unit, link.request);
}

std::optional<int> StreamingFloor::Settle(std::chrono::milliseconds wait) {
  int silent = 0;
  for (std::size_t i = 0; i < levels_.size(); ++i) {
    const bool answered =
        replyBytes_[i] == static_cast<long>(replies_[i].size()) && FirstSample(replies_[i]) == -levels_[i];
    if (!answered) ++silent;
    replyBytes_[i] = -1;
  }
  for (const UnitLink& link : links_)
    if (!link.unit->WaitAnswered(sequence_, wait)) return std::nullopt;
  Number(++sequence_);
  return silent;
}

void StreamingFloor::Number(std::uint32_t sequence) {
  const std::uint32_t wire = htonl(sequence);
  for (auto& audio : audio_) std::memcpy(audio.data() + kSequenceOffset, &wire, sizeof wire);
  for (UnitLink& link : links_) std::memcpy(link.request.data() + kSequenceOffset, &wire, sizeof wire);
}

}  // namespace bench
