// The four operations that move one audio block between the host and the units.
// They run on the host's audio thread: no allocation, no waiting on the network.
#include <arpa/inet.h>
#include <cstring>

#include "DebugMessage.h"
#include "QuorvinClientObject.h"
#include "QuorvinInstance.h"

namespace QuorvinClient {

namespace {

constexpr VstTimeInfo kNoTimeInfo{};
constexpr auto kRefusalLogInterval = std::chrono::seconds(1);
// Far more than the replies of one block for every channel of many units.
constexpr int kMaxDatagramsPerDrain = 4096;

const VstTimeInfo& TimeInfoOrNone(const VstTimeInfo* timeInfo) { return timeInfo ? *timeInfo : kNoTimeInfo; }

void StartHeader(StreamPacketHeader* header, const VstTimeInfo& timeInfo, std::uint32_t sequence) {
  header->timeInfo = timeInfo;
  header->sequence = sequence;
}

void StartMidiPacket(MidiPacket* packet, const VstTimeInfo& timeInfo, std::uint32_t sequence) {
  BuildMidiPacket(packet);
  StartHeader(&packet->header, timeInfo, sequence);
}

// A reply older than the ring reaches back; unsigned, so it holds across the wrap.
bool IsStale(std::uint32_t sequence, std::uint32_t counter) {
  return sequence + QuorvinClient::kReceiveSlots <= counter;
}

}  // namespace

void QuorvinClient::SendMidi(std::uint32_t unitAddress, const VstTimeInfo* timeInfo, const VstEvents* events) {
  std::lock_guard guard(mutex_);
  if (!packetBuffer_ || !events) return;
  const VstTimeInfo& time = TimeInfoOrNone(timeInfo);
  auto* packet = reinterpret_cast<MidiPacket*>(packetBuffer_.get());
  StartMidiPacket(packet, time, counter_);
  std::size_t count = 0;
  // The host's list is longer than its declared two entries.
  VstEvent* const* list = events->events;
  for (VstInt32 i = 0; i < events->numEvents; ++i) {
    const VstEvent* event = list[i];
    if (!event || event->type != kVstMidiType) continue;
    std::memcpy(&packet->events[count], event, sizeof(VstMidiEvent));
    if (++count == kMaxMidiEventsPerPacket) {
      SendMidiPacket(unitAddress, count);
      StartMidiPacket(packet, time, counter_);
      count = 0;
    }
  }
  if (count > 0) SendMidiPacket(unitAddress, count);
}

void QuorvinClient::SendMidiPacket(std::uint32_t unitAddress, std::size_t count) {
  auto* packet = reinterpret_cast<MidiPacket*>(packetBuffer_.get());
  const std::size_t bytes = MidiPacketBytes(count);
  packet->count = static_cast<std::uint16_t>(count);
  packet->header.length = LengthFieldFor(bytes);
  MidiPacketToNetwork(packet);
  SocketFor(unitAddress).Send(packet, bytes, unitAddress);
}

void QuorvinClient::SendAudio(std::uint32_t unitAddress, std::uint32_t channel, const VstTimeInfo* timeInfo,
                              const float* first, const float* second, std::int32_t frames) {
  std::lock_guard guard(mutex_);
  if (!packetBuffer_) return;
  const std::size_t bytes = frames < 0 ? 0 : AudioPacketBytes(static_cast<std::size_t>(frames));
  if (frames < 0 || bytes > kMaxDatagramBytes) {
    if (!oversizeLogged_) {
      oversizeLogged_ = true;
      PrettyDebugMessage("QuorvinClient", "QuorvinClient::SendAudio", __LINE__,
                         "cannot send a block of %d frames in one datagram; its audio is dropped\n", frames);
    }
    return;
  }
  auto* packet = reinterpret_cast<AudioPacket*>(packetBuffer_.get());
  BuildAudioPacket(packet);
  StartHeader(&packet->header, TimeInfoOrNone(timeInfo), counter_);
  packet->header.length = LengthFieldFor(bytes);
  packet->frames = static_cast<std::uint16_t>(frames);
  packet->channel = static_cast<std::uint16_t>(channel);
  const std::size_t channelBytes = sizeof(float) * static_cast<std::size_t>(frames);
  float* samples = AudioSamples(packet);
  // A missing input channel goes out as silence.
  if (first) {
    std::memcpy(samples, first, channelBytes);
  } else {
    std::memset(samples, 0, channelBytes);
  }
  if (second) {
    std::memcpy(samples + frames, second, channelBytes);
  } else {
    std::memset(samples + frames, 0, channelBytes);
  }
  AudioPacketToNetwork(packet);
  SocketFor(unitAddress).Send(packet, bytes, unitAddress);
}

void QuorvinClient::ReceiveAudio() {
  std::lock_guard guard(mutex_);
  if (!packetBuffer_) return;
  // Bounded, so that a peer flooding the sockets cannot hold the audio thread; what
  // is left waits for the next block.
  int budget = kMaxDatagramsPerDrain;
  for (UnitSocket& unit : unitSockets_) Drain(*unit.socket, budget);
  Drain(*socket_, budget);
}

void QuorvinClient::Drain(Client& socket, int& budget) {
  unsigned char* buffer = packetBuffer_.get();
  for (; budget > 0; --budget) {
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const int received = socket.Receive(buffer, packetBufferSize_, &from, &fromLength, 0);
    if (received <= 0) return;
    const std::uint32_t sender = ntohl(from.sin_addr.s_addr);
    const ReceivedPacket outcome = ReceivedPacketToHost(buffer, static_cast<std::size_t>(received), packetBufferSize_);
    switch (outcome) {
      case ReceivedPacket::Error: {
        const auto* error = reinterpret_cast<const ErrorPacket*>(buffer);
        // An unknown code ends this socket's drain; the datagrams behind it wait for
        // the next one.
        if (error->code < kUnitErrorBufferSize || error->code > kUnitErrorBoth) {
          --budget;
          return;
        }
        NoteUnitError(error, sender);
        break;
      }
      case ReceivedPacket::Audio: {
        const auto* audio = reinterpret_cast<const AudioPacket*>(buffer);
        // Too old to play. Draining goes on: stopping here would leave a backlog whose
        // head is always stale, and the instances would never hear audio again.
        if (IsStale(audio->header.sequence, counter_)) break;
        FileAudio(audio, sender);
        break;
      }
      case ReceivedPacket::Ignored:
        break;
      default:
        NoteRefusal(outcome, sender);
        break;
    }
  }
}

void QuorvinClient::NoteUnitError(const ErrorPacket* packet, std::uint32_t sender) {
  const bool bufferSize = packet->code == kUnitErrorBufferSize || packet->code == kUnitErrorBoth;
  const bool sampleRate = packet->code == kUnitErrorSampleRate || packet->code == kUnitErrorBoth;
  for (QuorvinInstance* instance : instances_) {
    if (instance->getUnitAddress() != sender) continue;
    instance->setBufferSizeMismatch(bufferSize);
    instance->setSampleRateMismatch(sampleRate);
  }
}

void QuorvinClient::FileAudio(const AudioPacket* packet, std::uint32_t sender) {
  const std::uint32_t sequence = packet->header.sequence;
  const int slotIndex = static_cast<int>(sequence % kReceiveSlots);
  for (QuorvinInstance* instance : instances_) {
    if (instance->getUnitAddress() != sender || instance->getAudioChannel() != packet->channel) continue;
    AudioPacket* slot = instance->getReceiveSlot(slotIndex);
    const int slotFrames = instance->getBufferFrames();
    if (!slot || slotFrames < 0) continue;
    if (slotFrames == packet->frames) {
      if (slot->header.sequence == sequence) {
        dropouts_.store(true, std::memory_order_relaxed);
      } else {
        std::memcpy(static_cast<void*>(slot), packet, AudioPacketBytes(packet->frames));
      }
    } else {
      // The slot only has room for the instance's own block size: keep the head and
      // play the block as silence.
      std::memcpy(static_cast<void*>(slot), packet, kAudioPacketHeadBytes);
      slot->frames = static_cast<std::uint16_t>(slotFrames);
      std::memset(AudioSamples(slot), 0,
                  AudioPacketBytes(static_cast<std::size_t>(slotFrames)) - kAudioPacketHeadBytes);
    }
    instance->setBufferSizeMismatch(false);
    instance->setSampleRateMismatch(false);
  }
}

void QuorvinClient::NoteRefusal(ReceivedPacket outcome, std::uint32_t sender) {
  ++refusedDatagrams_;
  const auto now = std::chrono::steady_clock::now();
  if (refusedDatagrams_ > 1 && now - lastRefusalLog_ < kRefusalLogInterval) return;
  lastRefusalLog_ = now;
  PrettyDebugMessage("QuorvinClient", "QuorvinClient::ReceiveAudio", __LINE__,
                     "dropped a datagram from %u.%u.%u.%u: %s (%llu dropped so far)\n", sender >> 24,
                     (sender >> 16) & 0xffu, (sender >> 8) & 0xffu, sender & 0xffu, ReceivedPacketText(outcome),
                     static_cast<unsigned long long>(refusedDatagrams_));
}

void QuorvinClient::RequestAudio(const VstTimeInfo* timeInfo) {
  std::lock_guard guard(mutex_);
  if (Destroyed()) return;
  const std::uint32_t counter = counter_;
  for (const QuorvinInstance* instance : instances_) {
    if (instance->isSuspended()) continue;
    const std::uint32_t count = CountOf(instance);
    // Some active instance has not reached the current block yet.
    if (count >= counter - 1u && count != counter) return;
  }
  const VstTimeInfo& time = TimeInfoOrNone(timeInfo);
  const std::uint32_t halfLatency = latency_.load(std::memory_order_relaxed) / 2;
  for (auto first = instances_.begin(); first != instances_.end(); ++first) {
    const QuorvinInstance* leader = *first;
    if (leader->isSuspended()) continue;
    const std::uint32_t unit = leader->getUnitAddress();
    if (unit == 0) continue;
    bool servedBefore = false;
    for (auto earlier = instances_.begin(); earlier != first && !servedBefore; ++earlier) {
      servedBefore = !(*earlier)->isSuspended() && (*earlier)->getUnitAddress() == unit;
    }
    if (servedBefore) continue;

    AudioRequestPacket request;
    BuildAudioRequestPacket(&request);
    StartHeader(&request.header, time, counter);
    request.frames = static_cast<std::uint16_t>(leader->getBufferFrames());
    request.halfLatency = static_cast<std::uint8_t>(halfLatency);
    for (auto member = first; member != instances_.end(); ++member) {
      const QuorvinInstance* instance = *member;
      if (instance->isSuspended() || !instance->getAudioEnabled() || instance->getUnitAddress() != unit) continue;
      // Channels outside the 64-bit mask cannot be asked for and are left out.
      SetRequestChannel(&request, static_cast<unsigned>(instance->getAudioChannel()));
    }
    AudioRequestPacketToNetwork(&request);
    SocketFor(unit).Send(&request, sizeof request, unit);
  }
}

}  // namespace QuorvinClient
