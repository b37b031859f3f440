// The four operations that move one audio block between the host and the units.
// They run on the host's audio thread: no allocation, no waiting on the network.
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <tuple>

#include "DebugLogError.h"
#include "DebugMessage.h"
#include "QuorvinClientObject.h"
#include "QuorvinInstance.h"
#include "StreamPacketBytes.h"
#include "testing/DrainWaits.h"
#include "testing/QuorvinClientHooks.h"

namespace QuorvinClient {

namespace {

constexpr VstTimeInfo kNoTimeInfo{};
static_assert(SendRoom::kRequestReserve == 32 * SendRoom::CostOf(sizeof(AudioRequestPacket)));
constexpr auto kLongestDrainWait = std::chrono::microseconds(500);
// From this many unit sockets on, one look at which have datagrams costs less than a
// receive on each.
constexpr std::size_t kSocketsWorthALook = 2;
// Sockets looked at in one poll; more take another.
constexpr std::size_t kSocketsPerLook = 64;

const VstTimeInfo& TimeInfoOrNone(const VstTimeInfo* timeInfo) { return timeInfo ? *timeInfo : kNoTimeInfo; }

void StartHeader(StreamPacketHeader* header, const VstTimeInfo& timeInfo, std::uint32_t sequence) {
  header->timeInfo = timeInfo;
  header->sequence = sequence;
}

void StartMidiPacket(MidiPacket* packet, const VstTimeInfo& timeInfo, std::uint32_t sequence) {
  BuildMidiPacket(packet);
  StartHeader(&packet->header, timeInfo, sequence);
}

// Why a reply is refused, as the log says it.
constexpr const char* kReplyNeverAsked = "its block is beyond the counter, never asked for";
constexpr const char* kReplyNotAskedYet = "its block has not been asked for";
constexpr const char* kReplyUnplayable = "a sample is NaN or beyond 64 in magnitude; its block plays silence";
constexpr const char* kReplyContradicted = "another reply for its block and channel differs; its block plays silence";
constexpr const char* kReplyTooOld = "its block is older than the receive ring";
constexpr const char* kReplyPlayed = "its instances have played its block or do not await it";
constexpr const char* kReplyUnrouted = "no instance streams from its unit and channel";

// Why a reply cannot answer a request, or null when it may. Requests go out for blocks
// up to the counter, and the ring reaches back 17 blocks. Counted modulo 2^32, so it
// holds across the wrap. A sequence with a bit flipped lands ahead or far behind.
const char* OutsideAsked(std::uint32_t sequence, std::uint32_t counter) {
  const std::uint32_t age = counter - sequence;
  if (age < QuorvinClient::kReceiveSlots) return nullptr;
  return age > 0x7fffffffu ? kReplyNeverAsked : kReplyTooOld;
}

// Whether own is ahead of the counter, modulo 2^32.
bool Ahead(std::uint32_t own, std::uint32_t counter) { return static_cast<std::int32_t>(own - counter) > 0; }

// The first of the sorted routes to the unit's channel, if any.
template <class Routes>
auto FirstRoute(const Routes& routes, std::uint32_t unit, int channel) {
  using Route = typename Routes::value_type;
  return std::lower_bound(routes.begin(), routes.end(), Route::KeyOf(unit, channel),
                          [](const Route& route, std::uint64_t key) { return route.key < key; });
}

// As FirstRoute, trying `guess` first: a unit answers its channels in the order they were
// asked for, so a reply's routes usually start where the last one's ended.
template <class Routes>
auto FirstRouteFrom(const Routes& routes, std::size_t guess, std::uint32_t unit, int channel) {
  using Route = typename Routes::value_type;
  const std::uint64_t key = Route::KeyOf(unit, channel);
  if (guess < routes.size() && routes[guess].key == key && (guess == 0 || routes[guess - 1].key != key))
    return routes.begin() + static_cast<std::ptrdiff_t>(guess);
  return FirstRoute(routes, unit, channel);
}

}  // namespace

QUORVIN_AUDIO_PATH void QuorvinClient::SendMidi(std::uint32_t unitAddress, const VstTimeInfo* timeInfo,
                                                const VstEvents* events) {
  std::unique_lock stream(streamMutex_);
  SendMidiLocked(Counter(), unitAddress, timeInfo, events, stream);
}

QUORVIN_AUDIO_PATH void QuorvinClient::SendMidiAt(std::uint32_t sequence, std::uint32_t unitAddress,
                                                  const VstTimeInfo* timeInfo, const VstEvents* events) {
  std::unique_lock stream(streamMutex_);
  SendMidiLocked(sequence, unitAddress, timeInfo, events, stream);
}

QUORVIN_AUDIO_PATH void QuorvinClient::SendMidiLocked(std::uint32_t sequence, std::uint32_t unitAddress,
                                                      const VstTimeInfo* timeInfo, const VstEvents* events,
                                                      std::unique_lock<StreamMutex>& stream) {
  if (Destroyed() || !packetBuffer_ || !events) return;
  // The host's list is longer than its declared two entries.
  VstEvent* const* list = events->events;
  std::size_t midi = 0;
  for (VstInt32 i = 0; i < events->numEvents; ++i) {
    if (list[i] && list[i]->type == kVstMidiType) ++midi;
  }
  if (midi == 0) return;
  // Each full datagram and the one the rest goes in.
  const std::size_t full = midi / kMaxMidiEventsPerPacket, rest = midi % kMaxMidiEventsPerPacket;
  const std::int64_t cost =
      static_cast<std::int64_t>(full) * SendRoom::CostOf(MidiPacketBytes(kMaxMidiEventsPerPacket)) +
      (rest > 0 ? SendRoom::CostOf(MidiPacketBytes(rest)) : 0);
  const Outgoing out =
      StartOutgoing(CurrentRoster(), unitAddress, -1, sequence, cost, full + (rest > 0 ? 1 : 0), stream);
  if (!out.buffer) return;
  const VstTimeInfo& time = TimeInfoOrNone(timeInfo);
  auto* packet = reinterpret_cast<MidiPacket*>(out.buffer);
  StartMidiPacket(packet, time, out.sequence);
  std::size_t count = 0;
  for (VstInt32 i = 0; i < events->numEvents; ++i) {
    const VstEvent* event = list[i];
    if (!event || event->type != kVstMidiType) continue;
    std::memcpy(&packet->events[count], event, sizeof(VstMidiEvent));
    if (++count == kMaxMidiEventsPerPacket) {
      SendMidiPacket(out, unitAddress, count, stream);
      StartMidiPacket(packet, time, out.sequence);
      count = 0;
    }
  }
  if (count > 0) SendMidiPacket(out, unitAddress, count, stream);
  EndOutgoing(out);
}

QUORVIN_AUDIO_PATH void QuorvinClient::SendMidiPacket(const Outgoing& out, std::uint32_t unitAddress, std::size_t count,
                                                      std::unique_lock<StreamMutex>& stream) {
  auto* packet = reinterpret_cast<MidiPacket*>(out.buffer);
  const std::size_t bytes = MidiPacketBytes(count);
  packet->count = static_cast<std::uint16_t>(count);
  packet->header.length = LengthFieldFor(bytes);
  MidiPacketToNetwork(packet);
  SendOutgoing(out, unitAddress, bytes, stream);
}

QUORVIN_AUDIO_PATH void QuorvinClient::SendAudio(std::uint32_t unitAddress, std::uint32_t channel,
                                                 const VstTimeInfo* timeInfo, const float* first, const float* second,
                                                 std::int32_t frames) {
  std::unique_lock stream(streamMutex_);
  SendAudioLocked(Counter(), unitAddress, channel, timeInfo, first, second, frames, stream);
}

QUORVIN_AUDIO_PATH void QuorvinClient::SendAudioAt(std::uint32_t sequence, std::uint32_t unitAddress,
                                                   std::uint32_t channel, const VstTimeInfo* timeInfo,
                                                   const float* first, const float* second, std::int32_t frames) {
  std::unique_lock stream(streamMutex_);
  SendAudioLocked(sequence, unitAddress, channel, timeInfo, first, second, frames, stream);
}

QUORVIN_AUDIO_PATH void QuorvinClient::SendAudioLocked(std::uint32_t sequence, std::uint32_t unitAddress,
                                                       std::uint32_t channel, const VstTimeInfo* timeInfo,
                                                       const float* first, const float* second, std::int32_t frames,
                                                       std::unique_lock<StreamMutex>& stream) {
  if (Destroyed() || !packetBuffer_) return;
  const std::size_t bytes = frames < 0 ? 0 : AudioPacketBytes(static_cast<std::size_t>(frames));
  if (frames < 0 || bytes > kMaxDatagramBytes) {
    if (!oversizeLogged_) {
      oversizeLogged_ = true;
      PrettyDebugMessageQueued("QuorvinClient", "QuorvinClient::SendAudio", __LINE__,
                               "cannot send a block of %d frames in one datagram; its audio is dropped\n", frames);
    }
    return;
  }
  const Outgoing out = StartOutgoing(CurrentRoster(), unitAddress, static_cast<int>(channel), sequence,
                                     SendRoom::CostOf(bytes), 1, stream);
  if (!out.buffer) return;
  auto* packet = reinterpret_cast<AudioPacket*>(out.buffer);
  BuildAudioPacket(packet);
  StartHeader(&packet->header, TimeInfoOrNone(timeInfo), out.sequence);
  packet->header.length = LengthFieldFor(bytes);
  packet->frames = static_cast<std::uint16_t>(frames);
  packet->channel = static_cast<std::uint16_t>(channel);
  // The input goes into the datagram in network order in one pass; a missing channel
  // goes out as silence.
  AudioPacketToNetwork(packet, first, second);
  SendOutgoing(out, unitAddress, bytes, stream);
  EndOutgoing(out);
}

QUORVIN_AUDIO_PATH QuorvinClient::Outgoing QuorvinClient::StartOutgoing(const Roster& roster, std::uint32_t unit,
                                                                        int channel, std::uint32_t sequence,
                                                                        std::int64_t cost, std::size_t count,
                                                                        std::unique_lock<StreamMutex>& stream) {
  Outgoing out;
  out.sequence = sequence;
  if (const RosterUnit* entry = UnitFor(roster, unit)) {
    // A block the unit's link cannot carry in time is not sent at all.
    if (channel >= 0 && !PaceAdmits(*entry, sequence)) return out;
    // A unit block's audio goes out whole on all the unit's sockets, or not at all.
    if (channel >= 0 && entry->socketCount > 1 && !AdmitUnitBlock(roster, *entry, sequence, cost)) {
      for (std::size_t i = 0; i < count; ++i) NoteDroppedSend(unit, EAGAIN);
      return out;
    }
    const std::size_t share =
        channel >= 0 && static_cast<std::size_t>(channel) < kMaskChannels
            ? std::min<std::size_t>(entry->shareOfChannel[static_cast<std::size_t>(channel)], entry->socketCount - 1)
            : 0;
    out.socket = roster.sockets[entry->firstSocket + share].second;
    SendRoom& room = *roster.rooms[entry->firstSocket + share];
    // The block's request is to find room behind it, and the block to arrive in time.
    if (!room.Claim(cost, sequence, Counter())) {
      for (std::size_t i = 0; i < count; ++i) NoteDroppedSend(unit, EAGAIN);
      return out;
    }
    out.room = &room;
    out.cost = cost;
  } else {
    firstSocketSent_ = true;
    out.socket = socket_.get();
  }
  // In the processing lock no other block can go meanwhile: the send keeps the stream
  // mutex and the packet buffer, as when every send buffer is taken.
  out.sendBuffer = ProcessLockHeldByCaller() ? -1 : sendBuffers_.Claim();
  if (out.sendBuffer < 0) {
    out.buffer = packetBuffer_.get();
    return out;
  }
  out.buffer = sendBuffers_.Buffer(out.sendBuffer);
  out.roster = &roster;
  roster.socketUsers.fetch_add(1, std::memory_order_relaxed);
  stream.unlock();
  return out;
}

QUORVIN_AUDIO_PATH void QuorvinClient::SendOutgoing(const Outgoing& out, std::uint32_t unit, std::size_t length,
                                                    std::unique_lock<StreamMutex>& stream) {
  if (!out.socket) errno = EBADF;
  if (out.socket && out.socket->SendNow(out.buffer, length, unit) > 0) return;
  const int why = errno;
  if (stream.owns_lock()) {
    NoteDroppedSend(unit, why);
    return;
  }
  stream.lock();
  NoteDroppedSend(unit, why);
  stream.unlock();
}

QUORVIN_AUDIO_PATH void QuorvinClient::EndOutgoing(const Outgoing& out) {
  if (out.room) out.room->Release(out.cost);
  if (out.sendBuffer < 0) return;
  sendBuffers_.Release(out.sendBuffer);
  out.roster->socketUsers.fetch_sub(1, std::memory_order_release);
}

QUORVIN_AUDIO_PATH void QuorvinClient::ReceiveAudio() {
  std::unique_lock stream(streamMutex_);
  ReceiveAudioLocked(stream);
}

QUORVIN_AUDIO_PATH void QuorvinClient::ReceiveAudioHoldingStream() {
  std::unique_lock stream(streamMutex_);
  ReceiveAudioLocked(stream);
  LeaveHeld(stream);
}

// The drain and a send from a buffer of its own let the mutex go for their system calls.
QUORVIN_AUDIO_PATH void QuorvinClient::LeaveHeld(std::unique_lock<StreamMutex>& stream) {
  if (!stream.owns_lock()) stream.lock();
  stream.release();
}

QUORVIN_AUDIO_PATH void QuorvinClient::ReceiveAudioLocked(std::unique_lock<StreamMutex>& stream) {
  if (Destroyed() || !packetBuffer_) return;
  // Another audio thread drains for this block: what it receives is filed before its
  // drain ends, and what comes after it by the next block's, well within the latency.
  if (draining_) return;
  // The first instance of a host block drains for all of them; each other instance
  // that joined the block through NextBlock since finds it done. What arrives meanwhile
  // is filed by the next block's drain, well within the latency. A call with no
  // NextBlock before it drains, as a caller outside the host's blocks expects.
  if (drainedInBlock_ && drainedAtCall_ != blockCallSerial_) {
    drainedAtCall_ = blockCallSerial_;
    return;
  }
  const Roster& roster = CurrentRoster();
  // The receives run without the stream mutex, so that the other audio threads send
  // and play meanwhile; what they receive is filed with it.
  Drainer drainer{*this, roster, stream};
  if (!drainer.Run()) return;
  // Only a drain that was not cut short by an unknown error counts as done.
  drainedInBlock_ = true;
  drainedAtCall_ = blockCallSerial_;
}

// A drain takes some tens of microseconds; one that takes far longer was preempted, and its
// block's replies are lost to the blocks that wait for it. After a short look the wait
// sleeps in the kernel, leaving the core to the draining thread, until the drain's end
// wakes it: it holds no lock, and waits only on another audio thread.
QUORVIN_AUDIO_PATH bool QuorvinClient::AwaitDrainUnderWay() {
  std::unique_lock stream(streamMutex_);
  if (Destroyed() || !draining_) return false;
  const std::uint32_t under = drainsEnded_.Count();
  stream.unlock();
  QuorvinClientTesting::NoteDrainWait();
  return drainsEnded_.AwaitPast(under, QuorvinClientTesting::LongestDrainWait(kLongestDrainWait));
}

QUORVIN_AUDIO_PATH QuorvinClient::Drainer::Drainer(QuorvinClient& client, const Roster& roster,
                                                   std::unique_lock<StreamMutex>& stream)
    : client_(client), roster_(roster), stream_(stream) {
  client_.draining_ = true;
  roster_.socketUsers.fetch_add(1, std::memory_order_relaxed);
}

QUORVIN_AUDIO_PATH QuorvinClient::Drainer::~Drainer() {
  client_.draining_ = false;
  // A system call only when a block sleeps on the drain: the common drain pays nothing.
  client_.drainsEnded_.Add();
  roster_.socketUsers.fetch_sub(1, std::memory_order_release);
}

QUORVIN_AUDIO_PATH bool QuorvinClient::Drainer::Run() {
  // A test may hold the drain open here.
  if (const QuorvinClientTesting::DrainHook hook = QuorvinClientTesting::CurrentDrainHook()) {
    stream_.unlock();
    hook();
    stream_.lock();
  }
  // What an unknown unit error left behind is handled first, as if still queued.
  if (client_.leftoverFrom_ < client_.leftoverTo_ &&
      !client_.HandleReceived(roster_, client_.leftoverFrom_, client_.leftoverTo_)) {
    return false;
  }
  // With several sockets one look tells which have
  // anything, instead of one receive per socket. While every unit answers every block,
  // as when all stream, the look would only say so: once a drain found datagrams on
  // every socket, the next receives on each without it, until one comes back empty.
  if (roster_.sockets.size() >= kSocketsWorthALook && !client_.everySocketHadDatagrams_) {
    std::size_t ready = 0;
    if (!DrainReady(ready)) return false;
    client_.everySocketHadDatagrams_ = ready >= roster_.sockets.size();
  } else {
    bool every = true;
    for (const auto& [unit, socket] : roster_.sockets) {
      const int before = budget_;
      if (!Drain(*socket)) return false;
      every = every && budget_ != before;
    }
    client_.everySocketHadDatagrams_ = every;
  }
  return !client_.firstSocketSent_ || Drain(*client_.socket_);
}

// A poll that does not wait, not an epoll set: a socket in an epoll set has a waiter,
// which every datagram it sends wakes (the kernel's write-space call-back, as the
// datagram leaves the send queue), and that cost each audio send more than the look
// saves.
QUORVIN_AUDIO_PATH bool QuorvinClient::Drainer::DrainReady(std::size_t& ready) {
  const auto& sockets = roster_.sockets;
  pollfd looks[kSocketsPerLook];
  for (std::size_t start = 0; start < sockets.size(); start += kSocketsPerLook) {
    const std::size_t count = std::min(kSocketsPerLook, sockets.size() - start);
    for (std::size_t i = 0; i < count; ++i) looks[i] = pollfd{sockets[start + i].second->Handle(), POLLIN, 0};
    int found = 0;
    int why = 0;
    do {
      stream_.unlock();
      found = ::poll(looks, count, 0);
      why = errno;
      stream_.lock();
    } while (found < 0 && why == EINTR);
    for (std::size_t i = 0; i < count; ++i) {
      // A socket with datagrams or an error is drained; without a look to be had, every one.
      if (found >= 0 && looks[i].revents == 0) continue;
      if (found >= 0) ++ready;
      if (!Drain(*sockets[start + i].second)) return false;
    }
    if (budget_ <= 0) return true;
  }
  return true;
}

QUORVIN_AUDIO_PATH bool QuorvinClient::Drainer::Drain(Client& socket) {
  // Bounded, so that a peer flooding the sockets cannot hold the audio thread; what
  // is left waits for the next block.
  while (budget_ > 0) {
    const int wanted = std::min(budget_, kReceiveBatch);
    for (int i = 0; i < wanted; ++i) {
      client_.receiveMessages_[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
      client_.receiveMessages_[i].msg_hdr.msg_controllen = kReceiveControlBytes;
    }
    stream_.unlock();
    const int received = socket.ReceiveWaiting(client_.receiveMessages_, static_cast<unsigned>(wanted));
    stream_.lock();
    if (received <= 0) return true;
    budget_ -= received;
    if (!client_.HandleReceived(roster_, 0, received)) return false;
    // The queue is empty.
    if (received < wanted) return true;
  }
  return true;
}

QUORVIN_AUDIO_PATH bool QuorvinClient::HandleReceived(const Roster& roster, int from, int to) {
  leftoverFrom_ = leftoverTo_ = 0;
  PrefetchFiling(roster, from, to);
  ArrivalClock arrivals(arrivalOffset_);
  for (int i = from; i < to; ++i) {
    auto* buffer = static_cast<unsigned char*>(receiveVectors_[i].iov_base);
    const std::size_t received = receiveMessages_[i].msg_len;
    const std::uint32_t sender = ntohl(receiveSenders_[i].sin_addr.s_addr);
    // An audio reply's samples are copied out of network order as it is filed.
    const ReceivedPacket outcome = ReceivedPacketHeadToHost(buffer, received, kPacketBufferBytes);
    switch (outcome) {
      case ReceivedPacket::Error: {
        const auto* error = reinterpret_cast<const ErrorPacket*>(buffer);
        // An unknown code ends the call; the datagrams behind it wait for the next one.
        if (error->code < kUnitErrorBufferSize || error->code > kUnitErrorBoth) {
          leftoverFrom_ = i + 1;
          leftoverTo_ = to;
          return false;
        }
        NoteUnitError(roster, error, sender);
        break;
      }
      case ReceivedPacket::Audio: {
        const auto* audio = reinterpret_cast<const AudioPacket*>(buffer);
        // A reply too late to play still tells that the unit answers; one ahead of the
        // counter answers nothing asked.
        if (!Ahead(audio->header.sequence, Counter())) {
          heard_.Note(sender, audio->header.sequence);
          // Late or not, its delay tells whether a queue stands on the way.
          NoteReplyArrival(roster, sender, audio->header.sequence, i, arrivals);
        }
        // Draining goes on past a refused reply: stopping would leave a backlog whose
        // head is always stale, and the instances would never hear audio again.
        if (const char* why = OutsideAsked(audio->header.sequence, Counter())) {
          NoteRefusedReply(audio, sender, why);
          break;
        }
        // Only a block whose request went out has a reply; any other number is one the
        // reply was not sent with, and would play at another delay.
        if (requestedBlocks_[static_cast<std::size_t>(ReceiveSlotOf(audio->header.sequence))] !=
            audio->header.sequence) {
          NoteRefusedReply(audio, sender, kReplyNotAskedYet);
          break;
        }
        FileAudio(roster, audio, sender, receivedRoutes_[i]);
        break;
      }
      case ReceivedPacket::Ignored:
        break;
      default:
        NoteRefusal(outcome, sender);
        break;
    }
  }
  return true;
}

void QuorvinClient::NoteUnitError(const Roster& roster, const ErrorPacket* packet, std::uint32_t sender) {
  const bool bufferSize = packet->code == kUnitErrorBufferSize || packet->code == kUnitErrorBoth;
  const bool sampleRate = packet->code == kUnitErrorSampleRate || packet->code == kUnitErrorBoth;
  for (QuorvinInstance* instance : roster.instances) {
    if (instance->getUnitAddress() != sender) continue;
    instance->setBufferSizeMismatch(bufferSize);
    instance->setSampleRateMismatch(sampleRate);
  }
}

void QuorvinClient::RebuildRoutes(const Roster& roster) {
  roster.routes.clear();
  for (std::size_t position = 0; position < roster.instances.size(); ++position) {
    const QuorvinInstance* instance = roster.instances[position];
    const std::uint32_t unit = instance->getUnitAddress();
    const int channel = instance->getAudioChannel();
    const Route route{unit, channel, position, Route::KeyOf(unit, channel)};
    roster.routeOf[position] = route;
    roster.routes.push_back(route);
  }
  // By unit and channel, each's in registry order.
  std::sort(roster.routes.begin(), roster.routes.end(),
            [](const Route& a, const Route& b) { return std::tie(a.key, a.position) < std::tie(b.key, b.position); });
  routesGeneration_ = roster.generation;
  routesStale_ = false;
  ++routesTaken_;
  // Routes are taken again when instances came, went or moved.
  NoteMove();
}

QUORVIN_AUDIO_PATH void QuorvinClient::NoteMove() {
  moved_ = true;
  lastMove_ = Counter() + 1;
}

// Filing a reply reads its instance and the head of its slot, which the block's other
// instances have pushed far from the processor since. One reply after another, each
// waited for memory twice; asked for all at once here, they arrive together. Only the
// routes already taken are followed (the datagrams are still as received), and only
// hints are given: a datagram that turns out not to be filed costs a wasted fetch. Where
// each datagram's routes start is kept for its filing, so that they are sought once.
QUORVIN_AUDIO_PATH void QuorvinClient::PrefetchFiling(const Roster& roster, int from, int to) {
  receivedRoutesTaken_ = routesTaken_;
  const bool taken = !routesStale_ && routesGeneration_ == roster.generation;
  const auto bytesOf = [this](int i) { return static_cast<const unsigned char*>(receiveVectors_[i].iov_base); };
  const auto senderOf = [this](int i) { return ntohl(receiveSenders_[i].sin_addr.s_addr); };
  const auto channelOf = [](const unsigned char* bytes) -> int {
    return streambytes::ReadBig16(bytes + offsetof(AudioPacket, channel));
  };
  // The instances first, then, once they are on their way, the slots they give.
  std::size_t next = 0;
  for (int i = from; i < to; ++i) {
    receivedRoutes_[i] = kRouteUnknown;
    const unsigned char* bytes = bytesOf(i);
    if (!taken || receiveMessages_[i].msg_len < kAudioPacketHeadBytes ||
        std::memcmp(bytes + offsetof(StreamPacketHeader, type), kAudioPacketType, 4) != 0)
      continue;
    const std::uint32_t sender = senderOf(i);
    const int channel = channelOf(bytes);
    auto route = FirstRouteFrom(roster.routes, next, sender, channel);
    receivedRoutes_[i] = static_cast<std::size_t>(route - roster.routes.begin());
    for (; route != roster.routes.end() && route->unit == sender && route->channel == channel; ++route) {
      __builtin_prefetch(roster.instances[route->position]);
    }
    next = static_cast<std::size_t>(route - roster.routes.begin());
  }
  for (int i = from; i < to; ++i) {
    if (receivedRoutes_[i] == kRouteUnknown) continue;
    const unsigned char* bytes = bytesOf(i);
    const std::uint32_t sender = senderOf(i);
    const int channel = channelOf(bytes);
    const std::uint32_t sequence = streambytes::ReadBig32(bytes + offsetof(StreamPacketHeader, sequence));
    for (auto route = roster.routes.begin() + static_cast<std::ptrdiff_t>(receivedRoutes_[i]);
         route != roster.routes.end() && route->unit == sender && route->channel == channel; ++route) {
      // The head the reply's is written over: its start, and its sequence, read first.
      if (const AudioPacket* slot = roster.instances[route->position]->getReceiveSlot(ReceiveSlotOf(sequence))) {
        __builtin_prefetch(slot, 1);
        __builtin_prefetch(&slot->header.sequence, 1);
      }
    }
  }
}

// Every registered instance on the sender's unit and the datagram's channel gets
// it, in registry order, unless it asked that block elsewhere; an instance that moved
// away since gets the replies to the blocks it asked here before. The routes find them
// at once; an instance that moved to another unit or channel since they were taken is
// found by a walk, as is a datagram nobody asked for.
QUORVIN_AUDIO_PATH void QuorvinClient::FileAudio(const Roster& roster, const AudioPacket* packet, std::uint32_t sender,
                                                 std::size_t found) {
  if (routesStale_ || routesGeneration_ != roster.generation) RebuildRoutes(roster);
  const int channel = packet->channel;
  auto route = found != kRouteUnknown && receivedRoutesTaken_ == routesTaken_
                   ? roster.routes.begin() + static_cast<std::ptrdiff_t>(found)
                   : FirstRoute(roster.routes, sender, channel);
  const std::uint32_t sequence = packet->header.sequence;
  bool reached = false;
  bool filed = false;
  const char* doubt = nullptr;
  const auto file = [&](std::size_t position) {
    QuorvinInstance* instance = roster.instances[position];
    // A block it asked of another destination before it came here is not this one's.
    if (roster.asked[position].AskedElsewhere(sequence, sender, channel)) return;
    reached = true;
    const Filing outcome = FileInto(roster, instance, packet);
    filed = filed || outcome != Filing::NotAwaited;
    if (outcome == Filing::Unplayable) doubt = kReplyUnplayable;
    if (outcome == Filing::Contradicted) doubt = kReplyContradicted;
  };
  for (; route != roster.routes.end() && route->unit == sender && route->channel == channel; ++route) {
    QuorvinInstance* instance = roster.instances[route->position];
    if (instance->getUnitAddress() != sender || instance->getAudioChannel() != channel) {
      routesStale_ = true;
      NoteMove();
      continue;
    }
    file(route->position);
  }
  if (!reached) {
    for (std::size_t position = 0; position < roster.instances.size(); ++position) {
      const QuorvinInstance* instance = roster.instances[position];
      if (instance->getUnitAddress() != sender || instance->getAudioChannel() != channel) continue;
      file(position);
      routesStale_ = true;
    }
  }
  // Blocks asked before an instance moved are answered where it asked them.
  if (moved_ && lastMove_ - sequence <= kMoveReach) {
    for (std::size_t position = 0; position < roster.instances.size(); ++position) {
      const QuorvinInstance* instance = roster.instances[position];
      if (instance->getUnitAddress() == sender && instance->getAudioChannel() == channel) continue;
      if (roster.asked[position].AskedOf(sequence, sender, channel)) file(position);
    }
  }
  if (!filed) {
    NoteRefusedReply(packet, sender, reached ? kReplyPlayed : kReplyUnrouted);
  } else if (doubt) {
    NoteRefusedReply(packet, sender, doubt);
  }
}

QUORVIN_AUDIO_PATH bool QuorvinClient::Awaits(const Roster& roster, const QuorvinInstance* instance, UnitBlocks blocks,
                                              std::uint32_t sequence) const {
  // While a new latency is being told, the instances not told yet still play by the old.
  const std::uint32_t latency = std::max(latency_.load(std::memory_order_relaxed), instance->getLatency());
  const std::uint32_t span = blocks.span > 1 ? static_cast<std::uint32_t>(blocks.span) : 1;
  // An instance that has not taken its first block counts from the counter at its
  // registration: its first block comes after that.
  const std::uint32_t first = CountOf(roster, instance) - (span - 1) - BlocksBack(latency, blocks.span);
  return static_cast<std::int32_t>(sequence - first) >= 0;
}

QUORVIN_AUDIO_PATH QuorvinClient::Filing QuorvinClient::FileInto(const Roster& roster, QuorvinInstance* instance,
                                                                 const AudioPacket* packet) {
  const std::uint32_t sequence = packet->header.sequence;
  // A slot holds one unit block: a whole host block, or one part of a split one.
  const UnitBlocks blocks = BlocksOf(instance);
  if (!Awaits(roster, instance, blocks, sequence)) return Filing::NotAwaited;
  const int slotIndex = ReceiveSlotOf(sequence);
  AudioPacket* slot = instance->getReceiveSlot(slotIndex);
  const int slotFrames = blocks.frames;
  if (!slot || slotFrames < 0) return Filing::Filed;
  Filing outcome = Filing::Filed;
  if (slot->header.sequence == sequence && slot->channelCount == kAudioChannelCount) {
    outcome = FileAgain(slot, packet, slotFrames);
  } else {
    std::memcpy(static_cast<void*>(slot), packet, kAudioPacketHeadBytes);
    slot->reserved = 0;
    if (slotFrames == packet->frames) {
      if (!AudioSamplesToHost(AudioSamples(slot), packet)) outcome = SetAside(slot, Filing::Unplayable);
    } else {
      // The slot only has room for the instance's own block size: keep the head and
      // play the block as silence.
      slot->frames = static_cast<std::uint16_t>(slotFrames);
      std::memset(AudioSamples(slot), 0,
                  AudioPacketBytes(static_cast<std::size_t>(slotFrames)) - kAudioPacketHeadBytes);
    }
  }
  instance->setBufferSizeMismatch(false);
  instance->setSampleRateMismatch(false);
  return outcome;
}

// A second reply for the block a slot holds: a copy of the same is a repeat, kept as
// it is; one that differs (a bit flipped in another reply's sequence or channel) leaves
// no telling which is the block's, so neither plays.
QUORVIN_AUDIO_PATH QuorvinClient::Filing QuorvinClient::FileAgain(AudioPacket* slot, const AudioPacket* packet,
                                                                  int slotFrames) {
  dropouts_.store(true, std::memory_order_relaxed);
  if (slot->reserved == kSetAside) return Filing::Filed;
  if (packet->frames == slotFrames && slot->frames == slotFrames && AudioSamplesMatch(AudioSamples(slot), packet)) {
    return Filing::Filed;
  }
  return SetAside(slot, Filing::Contradicted);
}

// The slot keeps the block's number, so that every later reply for it is known as a
// repeat, and claims no frames, so that the block plays silence.
QUORVIN_AUDIO_PATH QuorvinClient::Filing QuorvinClient::SetAside(AudioPacket* slot, Filing why) {
  slot->reserved = kSetAside;
  slot->frames = 0;
  return why;
}

bool QuorvinClient::CountRefusal() {
  const std::uint64_t refused = refusedDatagrams_.fetch_add(1, std::memory_order_relaxed) + 1;
  const auto now = std::chrono::steady_clock::now();
  if (refused > 1 && now - lastRefusalLog_ < kDropLogInterval) return false;
  lastRefusalLog_ = now;
  return true;
}

void QuorvinClient::NoteRefusal(ReceivedPacket outcome, std::uint32_t sender) {
  if (!CountRefusal()) return;
  PrettyDebugMessageQueued("QuorvinClient", "QuorvinClient::ReceiveAudio", __LINE__,
                           "dropped a datagram from %u.%u.%u.%u: %s (%llu dropped so far)\n", sender >> 24,
                           (sender >> 16) & 0xffu, (sender >> 8) & 0xffu, sender & 0xffu, ReceivedPacketText(outcome),
                           static_cast<unsigned long long>(RefusedDatagrams()));
}

void QuorvinClient::NoteRefusedReply(const AudioPacket* packet, std::uint32_t sender, const char* why) {
  if (!CountRefusal()) return;
  PrettyDebugMessageQueued("QuorvinClient", "QuorvinClient::ReceiveAudio", __LINE__,
                           "dropped a reply from %u.%u.%u.%u for block %u of channel %u at counter %u: %s (%llu "
                           "dropped so far)\n",
                           sender >> 24, (sender >> 16) & 0xffu, (sender >> 8) & 0xffu, sender & 0xffu,
                           packet->header.sequence, static_cast<unsigned>(packet->channel), Counter(), why,
                           static_cast<unsigned long long>(RefusedDatagrams()));
}

// Some active instance has not reached the current block yet: it is one block behind
// (still to come in this host block) or ahead; with `unitlessToo`, also one without a unit,
// which has no part in any unit's request. One further behind, which the host left out
// for a while, holds nothing back: were it to come back late in this block, it would lose
// that one block, where holding every block's request for it would cost every other
// instance the unit's time while it is away. The walk starts where the last held-back
// request found one: the host runs the instances in a steady order, so it is usually still
// there or just behind.
QUORVIN_AUDIO_PATH bool QuorvinClient::RequestHeldBack(const Roster& roster, bool unitlessToo) {
  const std::size_t count = roster.instances.size();
  const std::uint32_t counter = Counter();
  const std::size_t start = holdGeneration_ == roster.generation && holdPosition_ < count ? holdPosition_ : 0;
  for (std::size_t step = 0; step < count; ++step) {
    const std::size_t position = start + step < count ? start + step : start + step - count;
    const QuorvinInstance* instance = roster.instances[position];
    if (instance->isSuspended() || (!unitlessToo && instance->getUnitAddress() == 0)) continue;
    const std::uint32_t own = CountOf(roster, instance);
    if (OneBehind(own) || Ahead(own, counter)) {
      holdGeneration_ = roster.generation;
      holdPosition_ = position;
      return true;
    }
  }
  return false;
}

QUORVIN_AUDIO_PATH void QuorvinClient::RequestAudio(const VstTimeInfo* timeInfo) {
  std::lock_guard stream(streamMutex_);
  if (Destroyed() || current_.sent) return;
  const Roster& roster = CurrentRoster();
  current_.asked = true;
  current_.time = lastAskTime_ = TimeInfoOrNone(timeInfo);
  if (!RequestHeldBack(roster, true)) SendCurrentRequests(roster);
}

// Joining a block and sending to it are apart (processEvents and processReplacing,
// or another instance's block between them on another audio thread), so the block's
// request waits for every part that joined it to be sent, not only for every
// instance to have joined. An instance one block behind that the host leaves out of
// this one holds it at most until the next block starts, which sends it.
QUORVIN_AUDIO_PATH void QuorvinClient::FinishBlock(const QuorvinInstance* instance, const VstTimeInfo* timeInfo) {
  std::lock_guard stream(streamMutex_);
  FinishBlockLocked(instance, timeInfo);
}

QUORVIN_AUDIO_PATH void QuorvinClient::FinishBlockThenReceive(const QuorvinInstance* instance,
                                                              const VstTimeInfo* timeInfo) {
  std::unique_lock stream(streamMutex_);
  FinishBlockLocked(instance, timeInfo);
  ReceiveAudioLocked(stream);
  LeaveHeld(stream);
}

QUORVIN_AUDIO_PATH void QuorvinClient::SendAudioFinishThenReceive(const QuorvinInstance* instance,
                                                                  std::uint32_t sequence, std::uint32_t unitAddress,
                                                                  std::uint32_t channel, const VstTimeInfo* timeInfo,
                                                                  const float* first, const float* second,
                                                                  std::int32_t frames) {
  std::unique_lock stream(streamMutex_);
  SendAudioLocked(sequence, unitAddress, channel, timeInfo, first, second, frames, stream);
  if (!stream.owns_lock()) stream.lock();
  FinishBlockLocked(instance, timeInfo);
  ReceiveAudioLocked(stream);
  LeaveHeld(stream);
}

QUORVIN_AUDIO_PATH void QuorvinClient::FinishBlockLocked(const QuorvinInstance* instance, const VstTimeInfo* timeInfo) {
  if (Destroyed() || !instance) return;
  const Roster& roster = CurrentRoster();
  const std::uint32_t own = CountOf(roster, instance);
  const VstTimeInfo& time = TimeInfoOrNone(timeInfo);
  if (leaving_.openParts > 0 && own == leaving_.block) {
    --leaving_.openParts;
    leaving_.asked = true;
    leaving_.time = time;
    if (leaving_.openParts == 0 && !leaving_.sent && !LeavingHeldBack(roster)) SendRequests(roster, leaving_);
    return;
  }
  // A part of a block left before that was settled when the counter moved again.
  if (own != current_.block) return;
  if (current_.openParts > 0) --current_.openParts;
  if (current_.sent) return;
  current_.asked = true;
  current_.time = lastAskTime_ = time;
  if (current_.openParts == 0 && !RequestHeldBack(roster, false)) SendCurrentRequests(roster);
}

QUORVIN_AUDIO_PATH void QuorvinClient::SendCurrentRequests(const Roster& roster) {
  // An earlier block still owed goes first, so that the unit hears them in order.
  if (leaving_.owed()) SendRequests(roster, leaving_);
  SendRequests(roster, current_);
}

// One request per unit, built by its first active instance, with the channels of
// all its active, audio-enabled instances; sent in the order of those first instances.
QUORVIN_AUDIO_PATH void QuorvinClient::SendRequests(const Roster& roster, BlockAsk& ask) {
  ask.sent = true;
  // A split host block asks for each of its unit blocks, the oldest first.
  for (std::uint32_t part = ask.span; part > 0; --part) {
    SendRequestsFor(roster, ask.time, ask.block - (part - 1), ask.span - part, ask.span);
  }
  QuorvinClientTesting::NoteAskedBlock(ask.block);
}

QUORVIN_AUDIO_PATH UnitBlocks QuorvinClient::BlocksOf(const QuorvinInstance* instance) {
  return UnitBlocksOf(instance->getBufferFrames());
}

QUORVIN_AUDIO_PATH void QuorvinClient::SendRequestsFor(const Roster& roster, const VstTimeInfo& time,
                                                       std::uint32_t counter, std::uint32_t part, std::uint32_t span) {
  const std::uint32_t halfLatency = latency_.load(std::memory_order_relaxed) / 2;
  const auto askedSlot = static_cast<std::size_t>(ReceiveSlotOf(counter));
  requestedBlocks_[askedSlot] = counter;
  requestedAt_[askedSlot] = std::chrono::steady_clock::now();
  const bool routesTaken = !routesStale_ && routesGeneration_ == roster.generation;
  roster.requests.clear();
  for (std::size_t position = 0; position < roster.instances.size(); ++position) {
    const QuorvinInstance* instance = roster.instances[position];
    const std::uint32_t unit = instance->getUnitAddress();
    const int channel = instance->getAudioChannel();
    // The replies to this request are filed by what the instances ask for now.
    if (routesTaken && (roster.routeOf[position].unit != unit || roster.routeOf[position].channel != channel)) {
      routesStale_ = true;
    }
    // An instance whose blocks are too large to stream asks for nothing.
    if (unit == 0 || instance->isSuspended() || BlocksOf(instance).span == 0) continue;
    // The unit's first share: built by its first active instance, sent even when it
    // asks for no channel.
    auto first = std::find_if(roster.requests.begin(), roster.requests.end(),
                              [unit](const UnitRequest& r) { return r.unit == unit && r.share == 0; });
    if (first == roster.requests.end()) {
      first = roster.requests.insert(roster.requests.end(), UnitRequest{unit, UnitIndexOf(roster, unit), 0, {}, 0, 0});
      BuildAudioRequestPacket(&first->packet);
      StartHeader(&first->packet.header, time, counter);
      first->packet.frames = static_cast<std::uint16_t>(BlocksOf(instance).frames);
      first->packet.halfLatency = static_cast<std::uint8_t>(halfLatency);
    }
    // Channels outside the 64-bit mask cannot be asked for and are left out; a channel
    // asked for once is answered once.
    if (!instance->getAudioEnabled() || channel < 0 || channel >= static_cast<int>(kMaskChannels)) continue;
    roster.asked[position].Note(counter, unit, channel);
    const std::uint64_t bit = std::uint64_t{1} << channel;
    if (first->channels & bit) continue;
    first->channels |= bit;
    const std::uint32_t share = ShareOf(roster, first->unitIndex, first->channelCount++, part, span);
    // The channel's next audio leaves through the socket its replies come back to.
    if (part == 0 && first->unitIndex != kNoUnit) {
      roster.units[first->unitIndex].shareOfChannel[static_cast<std::size_t>(channel)] =
          static_cast<std::uint8_t>(share);
    }
    auto target = first;
    if (share != 0) {
      target = std::find_if(roster.requests.begin(), roster.requests.end(),
                            [unit, share](const UnitRequest& r) { return r.unit == unit && r.share == share; });
      if (target == roster.requests.end()) {
        // Room was made for it: first stays valid.
        target = roster.requests.insert(roster.requests.end(),
                                        UnitRequest{unit, first->unitIndex, share, first->packet, 0, 0});
        std::memset(target->packet.channelMask, 0, sizeof target->packet.channelMask);
      }
    }
    SetRequestChannel(&target->packet, static_cast<unsigned>(channel));
  }
  for (UnitRequest& request : roster.requests) {
    if (request.unitIndex != kNoUnit) {
      const RosterUnit& entry = roster.units[request.unitIndex];
      // A block shed is not asked for either: its reply would take the way back.
      if (!PaceAdmits(entry, counter)) continue;
      if (request.share == 0) {
        const double seconds = time.sampleRate > 0.0 ? request.packet.frames / time.sampleRate : 0.0;
        entry.pace->NoteRequest(
            counter, requestedAt_[askedSlot],
            std::chrono::duration_cast<LinkPace::Clock::duration>(std::chrono::duration<double>(seconds)),
            latency_.load(std::memory_order_relaxed), request.channelCount);
      }
    }
    AudioRequestPacketToNetwork(&request.packet);
    // Its socket's audio left room for it.
    if (request.unitIndex != kNoUnit) {
      const RosterUnit& entry = roster.units[request.unitIndex];
      roster.rooms[entry.firstSocket + std::min<std::size_t>(request.share, entry.socketCount - 1)]->Spend(
          SendRoom::CostOf(sizeof request.packet));
    }
    SendToUnit(ShareSocket(roster, request.unitIndex, request.share), request.unit, &request.packet,
               sizeof request.packet);
  }
}

QUORVIN_AUDIO_PATH std::size_t QuorvinClient::UnitIndexOf(const Roster& roster, std::uint32_t unit) {
  for (std::size_t index = 0; index < roster.units.size(); ++index) {
    if (roster.units[index].unit == unit) return index;
  }
  return kNoUnit;
}

// The replies of a host block come back to a unit's sockets in turn, each taking
// as many as it has room for: the channel asked for `index`th takes its unit blocks'
// replies, one after the other, to the socket whose turn it is.
QUORVIN_AUDIO_PATH std::uint32_t QuorvinClient::ShareOf(const Roster& roster, std::size_t unitIndex,
                                                        std::uint32_t index, std::uint32_t part, std::uint32_t span) {
  if (unitIndex == kNoUnit) return 0;
  const RosterUnit& entry = roster.units[unitIndex];
  if (entry.socketCount <= 1) return 0;
  const std::uint64_t reply = std::uint64_t{index} * span + part;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(reply / entry.repliesPerSocket, entry.socketCount - 1));
}

QUORVIN_AUDIO_PATH void QuorvinClient::SendToUnit(Client* socket, std::uint32_t unit, const void* data,
                                                  std::size_t length) {
  if (!socket) errno = EBADF;
  if (!socket || socket->SendNow(data, length, unit) <= 0) NoteDroppedSend(unit, errno);
}

// The stream goes on without the datagram: the unit answers the next block, and
// the plug-ins play silence for what it could not answer.
void QuorvinClient::NoteDroppedSend(std::uint32_t unit, int why) {
  // Only the error number is kept here, on the audio thread; the log makes its text
  // when it writes the line.
  const std::uint64_t dropped = droppedSends_.fetch_add(1, std::memory_order_relaxed) + 1;
  dropouts_.store(true, std::memory_order_relaxed);
  const auto now = std::chrono::steady_clock::now();
  if (dropped > 1 && now - lastDroppedSendLog_ < kDropLogInterval) return;
  lastDroppedSendLog_ = now;
  PrettyDebugMessageWithError(
      why, "QuorvinClient", "QuorvinClient::SendToUnit", __LINE__,
      "send dropped: a datagram to %u.%u.%u.%u could not be queued at once (%llu dropped so far)", unit >> 24,
      (unit >> 16) & 0xffu, (unit >> 8) & 0xffu, unit & 0xffu, static_cast<unsigned long long>(dropped));
}

}  // namespace QuorvinClient
