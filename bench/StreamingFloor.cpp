#include "StreamingFloor.h"

#include <arpa/inet.h>
#include <endian.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "BenchUnits.h"
#include "QuorvinClientObject.h"
#include "StreamPacketBytes.h"
#include "codec/DatagramCodec.h"
#include "sim/UnitConfig.h"

namespace bench {

namespace {

constexpr std::uint32_t kLatency = QuorvinClient::QuorvinClient::kDefaultLatency;
// The least that holds a reply from its arrival, the block after it was asked for,
// until it plays `kLatency` blocks after that.
constexpr std::uint32_t kSlots = kLatency + 1;
constexpr unsigned kBatch = 64;
// Byte offsets of the wire layout.
constexpr std::size_t kTypeAt = 12;
constexpr std::size_t kTimeAt = 16;
constexpr std::size_t kSequenceAt = 104;
constexpr std::size_t kChannelAt = 108;
constexpr std::size_t kFramesAt = 110;
constexpr std::size_t kSamplesAt = unitcodec::kAudioHeadBytes;
// As the client counts a queued datagram's cost beside its bytes, and the request and
// the unit's error replies of a block.
constexpr std::size_t kBookkeepingBytes = 1024;
constexpr std::size_t kBlockExtraBytes = 5 * (sizeof(AudioRequestPacket) + kBookkeepingBytes);
// How long the drain waits for a reply that is due before the block plays without it.
constexpr auto kLateReplyWait = std::chrono::milliseconds(10);

// Every floor of the run numbers its blocks on from the last, far from the client's
// numbers, so the units never take one floor's block for another's.
std::uint32_t nextBlock = 1u << 30;

unitcodec::TimeInfo FixedTime() {
  unitcodec::TimeInfo time;
  time.sampleRate = 44100.0;
  time.tempo = 120.0;
  return time;
}

void PutWord(std::uint8_t* at, std::uint32_t value) {
  value = htonl(value);
  std::memcpy(at, &value, sizeof value);
}

void PutDouble(std::uint8_t* at, double value) {
  std::uint64_t word = 0;
  std::memcpy(&word, &value, sizeof word);
  word = htobe64(word);
  std::memcpy(at, &word, sizeof word);
}

std::uint32_t GetWord(const std::uint8_t* at) {
  std::uint32_t value = 0;
  std::memcpy(&value, at, sizeof value);
  return ntohl(value);
}

std::uint16_t GetHalf(const std::uint8_t* at) {
  std::uint16_t value = 0;
  std::memcpy(&value, at, sizeof value);
  return ntohs(value);
}

// What changes from block to block in a datagram's head.
void Stamp(std::uint8_t* datagram, const StreamingFloor::BlockTime& time) {
  PutDouble(datagram + kTimeAt, time.samplePos);
  PutDouble(datagram + kTimeAt + 16, time.nanoSeconds);
  PutDouble(datagram + kTimeAt + 24, time.ppqPos);
  PutWord(datagram + kSequenceAt, time.block);
}

// Samples change byte order through the client's own conversion: how fast the protocol's
// byte order can be written is the floor's to have too, and the floor is to show what the
// client does beyond it, not which of the two converts faster.
void ToWire(std::uint8_t* out, const float* samples, int count) {
  streambytes::CopyFlipped32Words(out, reinterpret_cast<const unsigned char*>(samples),
                                  static_cast<std::size_t>(count));
}

void FromWire(float* samples, const std::uint8_t* in, std::size_t count) {
  streambytes::CopyFlipped32Words(reinterpret_cast<unsigned char*>(samples), in, count);
}

// Whether `block` comes before `other`, counted modulo 2^32.
bool Before(std::uint32_t block, std::uint32_t other) { return static_cast<std::int32_t>(block - other) < 0; }

}  // namespace

StreamingFloor::StreamingFloor(const std::vector<BenchUnit*>& units, int frames, int instances)
    : frames_(frames),
      instances_(instances),
      audioBytes_(kSamplesAt + 2 * sizeof(float) * static_cast<std::size_t>(frames)),
      slotFloats_(2 * static_cast<std::size_t>(frames)),
      held_(static_cast<std::size_t>(instances) * kSlots),
      drainedBlock_(nextBlock - 1) {
  next_.block = nextBlock - 1;
  firstAsked_ = nextBlock;
  for (std::size_t u = 0; u < units.size(); ++u) {
    UnitLink link;
    link.firstInstance = static_cast<int>(u) * kChannelsPerUnit;
    link.instances = std::min(kChannelsPerUnit, instances_ - link.firstInstance);
    link.addressValue = units[u]->AddressValue();
    link.address.sin_family = AF_INET;
    link.address.sin_addr.s_addr = htonl(link.addressValue);
    link.address.sin_port = htons(simunit::kStreamingPort);
    link.socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (link.socket < 0) valid_ = false;
    // What the client asks for on each unit's socket: room for a block of the unit's
    // datagrams and their bookkeeping, never less than its least.
    const int bytes = static_cast<int>(std::max<std::size_t>(
        QuorvinClient::QuorvinClient::kSocketBufferBytes,
        static_cast<std::size_t>(link.instances) * (audioBytes_ + kBookkeepingBytes) + kBlockExtraBytes));
    ::setsockopt(link.socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    ::setsockopt(link.socket, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
    unitcodec::AudioRequestDatagram request;
    request.head.time = FixedTime();
    request.frames = static_cast<std::uint16_t>(frames);
    request.halfLatency = static_cast<std::uint8_t>(kLatency / 2);
    for (int i = 0; i < link.instances; ++i) request.AddChannel(static_cast<unsigned>(i));
    link.request = unitcodec::EncodeAudioRequest(request);
    links_.push_back(std::move(link));
  }
  audio_.resize(static_cast<std::size_t>(instances_) * audioBytes_);
  for (int i = 0; i < instances_; ++i) {
    unitcodec::AudioDatagram audio;
    audio.head.time = FixedTime();
    audio.channel = static_cast<std::uint16_t>(i % kChannelsPerUnit);
    audio.frames = static_cast<std::uint16_t>(frames);
    audio.samples.assign(slotFloats_, 0.0f);
    const unitcodec::Bytes bytes = unitcodec::EncodeAudio(audio);
    std::copy(bytes.begin(), bytes.end(), audio_.begin() + static_cast<std::ptrdiff_t>(i * audioBytes_));
  }
  rings_.assign(static_cast<std::size_t>(instances_) * kSlots * slotFloats_, 0.0f);
  for (auto& held : held_) held.store(firstAsked_ - 1, std::memory_order_relaxed);
  // Room for a whole datagram of the expected size, so one that is larger shows as cut.
  replies_.resize(kBatch * audioBytes_);
  messages_.resize(kBatch);
  vectors_.resize(kBatch);
  senders_.resize(kBatch);
  for (std::size_t i = 0; i < kBatch; ++i) {
    vectors_[i] = iovec{replies_.data() + i * audioBytes_, audioBytes_};
    messages_[i].msg_hdr.msg_iov = &vectors_[i];
    messages_[i].msg_hdr.msg_iovlen = 1;
    messages_[i].msg_hdr.msg_name = &senders_[i];
  }
}

StreamingFloor::~StreamingFloor() {
  for (const UnitLink& link : links_)
    if (link.socket >= 0) ::close(link.socket);
  nextBlock = next_.block + 1;
}

const StreamingFloor::BlockTime& StreamingFloor::NextBlock() {
  ++next_.block;
  next_.samplePos += frames_;
  next_.nanoSeconds += 1.0e9 * frames_ / 44100.0;
  next_.ppqPos += frames_ / 44100.0 * 2.0;
  return next_;
}

float* StreamingFloor::Slot(int instance, std::uint32_t block) {
  return rings_.data() + (static_cast<std::size_t>(instance) * kSlots + block % kSlots) * slotFloats_;
}

void StreamingFloor::Step(int instance, const BlockTime& time, const float* const* inputs, float* const* outputs) {
  const UnitLink& link = links_[static_cast<std::size_t>(instance / kChannelsPerUnit)];
  std::uint8_t* audio = audio_.data() + static_cast<std::size_t>(instance) * audioBytes_;
  Stamp(audio, time);
  ToWire(audio + kSamplesAt, inputs[0], frames_);
  ToWire(audio + kSamplesAt + 4 * static_cast<std::size_t>(frames_), inputs[1], frames_);
  ::sendto(link.socket, audio, audioBytes_, MSG_NOSIGNAL | MSG_DONTWAIT,
           reinterpret_cast<const sockaddr*>(&link.address), sizeof link.address);
  // The first instance of the block to come drains for all.
  if (drainedBlock_.exchange(time.block, std::memory_order_relaxed) != time.block) Drain(time);
  const std::uint32_t played = time.block - kLatency;
  const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(frames_);
  const std::size_t at = static_cast<std::size_t>(instance) * kSlots + played % kSlots;
  if (held_[at].load(std::memory_order_acquire) == played) {
    const float* slot = Slot(instance, played);
    std::memcpy(outputs[0], slot, bytes);
    std::memcpy(outputs[1], slot + frames_, bytes);
  } else {
    std::memset(outputs[0], 0, bytes);
    std::memset(outputs[1], 0, bytes);
  }
  // The last instance of the block to finish asks for the next.
  if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == instances_) {
    finished_.store(0, std::memory_order_relaxed);
    SendRequests(time);
  }
}

void StreamingFloor::Drain(const BlockTime& time) {
  const std::uint32_t played = time.block - kLatency;
  DrainOnce();
  if (Before(played, firstAsked_) || AllIn(played)) return;
  const auto deadline = std::chrono::steady_clock::now() + kLateReplyWait;
  while (!AllIn(played) && std::chrono::steady_clock::now() < deadline) DrainOnce();
}

void StreamingFloor::DrainOnce() {
  for (const UnitLink& link : links_) {
    int received = 0;
    do {
      for (std::size_t i = 0; i < kBatch; ++i) messages_[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
      received = ::recvmmsg(link.socket, messages_.data(), kBatch, MSG_DONTWAIT, nullptr);
      for (int i = 0; i < received; ++i) {
        const mmsghdr& message = messages_[static_cast<std::size_t>(i)];
        if (message.msg_hdr.msg_flags & MSG_TRUNC) continue;
        File(link, replies_.data() + static_cast<std::size_t>(i) * audioBytes_, message.msg_len,
             senders_[static_cast<std::size_t>(i)]);
      }
    } while (received == static_cast<int>(kBatch));
  }
}

void StreamingFloor::File(const UnitLink& link, const std::uint8_t* reply, std::size_t bytes,
                          const sockaddr_in& sender) {
  if (bytes != audioBytes_ || sender.sin_addr.s_addr != link.address.sin_addr.s_addr ||
      std::memcmp(reply + kTypeAt, "AUDI", 4) != 0 || GetHalf(reply + kFramesAt) != frames_)
    return;
  const unsigned channel = GetHalf(reply + kChannelAt);
  if (channel >= static_cast<unsigned>(link.instances)) return;
  const int instance = link.firstInstance + static_cast<int>(channel);
  const std::uint32_t block = GetWord(reply + kSequenceAt);
  FromWire(Slot(instance, block), reply + kSamplesAt, slotFloats_);
  held_[static_cast<std::size_t>(instance) * kSlots + block % kSlots].store(block, std::memory_order_release);
}

bool StreamingFloor::AllIn(std::uint32_t block) const {
  for (int i = 0; i < instances_; ++i)
    if (held_[static_cast<std::size_t>(i) * kSlots + block % kSlots].load(std::memory_order_relaxed) != block)
      return false;
  return true;
}

void StreamingFloor::SendRequests(const BlockTime& time) {
  for (UnitLink& link : links_) {
    Stamp(link.request.data(), time);
    ::sendto(link.socket, link.request.data(), link.request.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
             reinterpret_cast<const sockaddr*>(&link.address), sizeof link.address);
  }
}

}  // namespace bench
