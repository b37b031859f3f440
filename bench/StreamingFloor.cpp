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

unitcodec::TimeInfo BlockTime() {
  unitcodec::TimeInfo time;
  time.sampleRate = 44100.0;
  time.tempo = 120.0;
  return time;
}

std::uint32_t ToWire(float sample) {
  std::uint32_t word = 0;
  std::memcpy(&word, &sample, sizeof word);
  return htonl(word);
}

float FromWire(const std::uint8_t* bytes) {
  std::uint32_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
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
    link.address = UnitAddress(*link.unit);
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
    inputs_.emplace_back(static_cast<std::size_t>(frames), levels_[static_cast<std::size_t>(i)]);
    outputs_.emplace_back(static_cast<std::size_t>(frames), 0.0f);
  }
  replyBytes_.assign(levels_.size(), -1);
  messages_.resize(levels_.size());
  vectors_.resize(levels_.size());
  for (std::size_t i = 0; i < levels_.size(); ++i) {
    vectors_[i] = iovec{replies_[i].data(), replies_[i].size()};
    messages_[i].msg_hdr.msg_iov = &vectors_[i];
    messages_[i].msg_hdr.msg_iovlen = 1;
  }
  Number(sequence_);
}

StreamingFloor::~StreamingFloor() {
  for (const UnitLink& link : links_)
    if (link.socket >= 0) ::close(link.socket);
  nextSequence = sequence_ + 1;
}

void StreamingFloor::Step(int instance) {
  const UnitLink& link = links_[static_cast<std::size_t>(instance / kChannelsPerUnit)];
  Encode(instance);
  const std::vector<std::uint8_t>& audio = audio_[static_cast<std::size_t>(instance)];
  ::sendto(link.socket, audio.data(), audio.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&link.address),
           sizeof link.address);
  // The first instance's receive pass takes every reply waiting; the last sends the
  // requests.
  if (instance == 0) ReceiveReplies();
  CopyOut(instance);
  if (instance == Instances() - 1) SendRequests();
}

void StreamingFloor::Encode(int instance) {
  const Channels& input = inputs_[static_cast<std::size_t>(instance)];
  std::uint8_t* samples = audio_[static_cast<std::size_t>(instance)].data() + kSamplesOffset;
  for (const std::vector<float>* channel : {&input.left, &input.right}) {
    for (float sample : *channel) {
      const std::uint32_t word = ToWire(sample);
      std::memcpy(samples, &word, sizeof word);
      samples += sizeof word;
    }
  }
}

// One batched receive per unit socket, with room for every reply the unit owes.
void StreamingFloor::ReceiveReplies() {
  for (const UnitLink& link : links_) {
    mmsghdr* messages = messages_.data() + link.firstInstance;
    const int received =
        ::recvmmsg(link.socket, messages, static_cast<unsigned>(link.instances), MSG_DONTWAIT, nullptr);
    for (int i = 0; i < std::max(received, 0); ++i)
      replyBytes_[static_cast<std::size_t>(link.firstInstance + i)] = static_cast<long>(messages[i].msg_len);
  }
}

void StreamingFloor::CopyOut(int instance) {
  const std::uint8_t* samples = replies_[static_cast<std::size_t>(instance)].data() + kSamplesOffset;
  Channels& output = outputs_[static_cast<std::size_t>(instance)];
  for (std::vector<float>* channel : {&output.left, &output.right}) {
    for (float& sample : *channel) {
      sample = FromWire(samples);
      samples += sizeof(std::uint32_t);
    }
  }
}

void StreamingFloor::SendRequests() {
  for (const UnitLink& link : links_)
    ::sendto(link.socket, link.request.data(), link.request.size(), MSG_NOSIGNAL,
             reinterpret_cast<const sockaddr*>(&link.address), sizeof link.address);
}

std::optional<int> StreamingFloor::Settle(std::chrono::milliseconds wait) {
  int silent = 0;
  for (std::size_t i = 0; i < levels_.size(); ++i) {
    const auto playing = [&](const std::vector<float>& out) {
      return std::all_of(out.begin(), out.end(), [&](float sample) { return sample == -levels_[i]; });
    };
    const bool answered = replyBytes_[i] == static_cast<long>(replies_[i].size()) && playing(outputs_[i].left) &&
                          playing(outputs_[i].right);
    if (!answered) ++silent;
    replyBytes_[i] = -1;
    std::fill(outputs_[i].left.begin(), outputs_[i].left.end(), 0.0f);
    std::fill(outputs_[i].right.begin(), outputs_[i].right.end(), 0.0f);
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
