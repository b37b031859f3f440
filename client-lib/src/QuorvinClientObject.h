#pragma once
// The process's streaming client: the UDP socket to the units, the datagram buffer,
// the registered plug-in instances, the shared block counter, the latency, the
// processing lock and the dropout flag. The exports of QuorvinClient.h reach the one
// process-wide object; tests may build their own.
//
// Each unit in use gets a socket of its own, from which its datagrams go out and to
// which its replies come back (the unit answers a request at its source): the
// receive buffer an unprivileged process may ask for holds one block of replies of a
// whole unit at large block sizes, but not those of several units. Where it cannot
// hold a host block of one unit's replies either (net.core.rmem_max is 212992 on a
// stock Debian; 16 channels at 4096 frames need more), the unit gets more sockets and
// each unit block's request is sent as several, one from each, every one asking for a
// share of the channels that its socket has room to take back; when even that cannot
// hold them, every instance on the unit is told (setReceiveBufferShortfall). Each
// socket also carries the audio of the channels whose replies come back to it, and
// keeps room in its send queue for its requests (SendRoom); where the send buffer the
// system grants cannot queue a socket's share, the unit gets more sockets, and where
// even the most cannot, its instances are told (setSendBufferShortfall). The first
// socket carries the MIDI. The sockets and their buffers are made and grown when
// instances register or change unit or block size, never on the audio thread; a unit
// that has none yet uses the first socket.
//
// The client mutex guards the instance registry and the sockets, on the GUI side.
// Every registry walk or change there holds it. Under it the client calls only the
// instances' quick getters and flag setters; setLatency and updateChannelBusy, which
// reach the host and the editor, are called without the mutex, one instance at a
// time. Each such call-out is noted while it runs, and RemoveInstance waits for the
// call-outs to the instance it removes, so no instance is called after RemoveInstance
// returns: a host may destroy an instance on one thread while another instance's
// routing or latency changes on another.
//
// The audio thread never takes the client mutex. It walks a roster: a copy of the
// registry and the unit sockets, published by the GUI side under the mutex whenever
// they change, and never changed after that. Two rosters take turns: the audio thread
// reads the current one under the stream mutex only, and publishing fills the other and
// makes it current under the stream mutex (held for that one store, as for a ring
// swap), so a removed instance is out of every walk before RemoveInstance returns, and a
// streaming operation pays no count of its readers. Only the receives of a drain and the
// building and sending of an audio or MIDI datagram in a send buffer of its own run
// without the stream mutex (Drainer, Outgoing); they count themselves on the roster
// whose sockets they use, and publishing waits for the count of the roster it replaced
// to fall to none before a socket is closed. What else the audio thread changes (the
// counter, the packet buffer, what it knows of the host's clock) is guarded by the
// stream mutex, which only the streaming operations, the counter exports, the
// exit-time teardown and an instance's change of its receive slots take: while the
// plug-ins hold the processing lock it is hardly contended, and without it it keeps the
// shared state and the slots being filed safe. The stream mutex is
// taken after the processing lock and after the client mutex, never before them.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <utility>
#include <vector>

#include "AskedRoutes.h"
#include "ArrivalClock.h"
#include "BlockStart.h"
#include "Client.h"
#include "DatagramBuffers.h"
#include "EventCount.h"
#include "HeardUnits.h"
#include "LinkPace.h"
#include "Lock.h"
#include "QuorvinClient.h"
#include "QuorvinInstance.h"
#include "SendBuffers.h"
#include "SendRoom.h"
#include "StreamMutex.h"
#include "StreamPacket.h"
#include "UnitBlocks.h"
#include "vst/vst24.h"

class QuorvinInstance;

namespace QuorvinClient {

class QuorvinClient {
 public:
  static constexpr std::uint16_t kStreamingPort = 50000;
  static constexpr int kSocketBufferBytes = 131071;
  // Room for the largest datagram, so no receive is ever cut short and no block
  // ever needs a larger buffer on the audio thread.
  static constexpr std::size_t kPacketBufferBytes = 65536;
  // The most a UDP datagram over IPv4 carries.
  static constexpr std::size_t kMaxDatagramBytes = 65507;
  static constexpr std::uint32_t kDefaultLatency = 8;
  // Sockets of one unit at most: each is a descriptor of the host's and a receive of
  // the drain. With Debian's default limit, 32 hold a host block of the replies of 16
  // channels of up to 32768 frames.
  static constexpr std::size_t kMostUnitSockets = 32;
  static constexpr std::uint32_t kReceiveSlots = 17;
  // Channels a request's mask can ask for.
  static constexpr std::size_t kMaskChannels = 64;
  // How often a block that finds the processing lock held looks again before it
  // sleeps, about 20 ns apart: some 170 us, the blocks of a few dozen instances. On a
  // host's parallel process graph the lock hands the instances' blocks from core to
  // core; a sleeper costs each of them a wake-up.
  static constexpr unsigned kProcessLockSpins = 8000;

  // Reads the stored latency (writing the default for a new key), creates the
  // socket and the packet buffer.
  QuorvinClient();
  ~QuorvinClient();

  QuorvinClient(const QuorvinClient&) = delete;
  QuorvinClient& operator=(const QuorvinClient&) = delete;

  // Exit-time teardown: marks the client destroyed under the client mutex and frees
  // the socket, the packet buffer and the registry. The object itself, its mutex and
  // its processing lock stay, so a host thread still inside the library touches no
  // freed memory; every operation afterwards does nothing or answers its default.
  void Shutdown();
  bool Destroyed() const { return destroyed_.load(std::memory_order_acquire); }
  // Whether the client the unit-list handler serves has instances registered.
  static bool ServesInstances();

  void AddInstance(QuorvinInstance* instance);
  void RemoveInstance(QuorvinInstance* instance);
  // A registered instance's unit or block size changed.
  void InstanceChanged(const QuorvinInstance* instance);
  unsigned NumInstances() const;

  std::uint32_t BufferCount(double timeValue);
  void SetBufferCount(std::uint32_t count);
  // span: the unit blocks the instance's host block travels as (UnitBlocks.h).
  std::uint32_t NextBlock(const QuorvinInstance* instance, double timeValue, std::uint32_t span = 1);
  // guessedPast (if given) is set when the block is not the one after the instance's own
  // last block and neither the count, the transport nor the host's time chose it.
  std::uint32_t NextBlock(const QuorvinInstance* instance, const BlockStart& start, bool* guessedPast = nullptr);
  // The receive slot (0-16) of a block near the counter. Consecutive blocks take
  // consecutive slots also across the 32-bit wrap, where sequence mod 17 would give
  // two of them one slot; before the first wrap it is sequence mod 17.
  int ReceiveSlotOf(std::uint32_t sequence) const;
  unsigned BufferLatency() const;
  void SetBufferLatency(unsigned blocks);

  bool ChannelAvailable(std::uint32_t unitAddress, int channel, const QuorvinInstance* asker) const;
  void UpdateChannelBusy(const QuorvinInstance* instance);

  void ProcessLock();
  void ProcessUnlock();
  // Whether the calling thread is in the processing lock.
  bool ProcessLockHeldByCaller() const;
  void StreamLock() { streamMutex_.lock(); }
  void StreamUnlock() { streamMutex_.unlock(); }
  // Runs change under the stream mutex (also after Shutdown, which leaves the mutex).
  void RunBetweenStreamingOperations(const std::function<void()>& change);
  bool AudioDropouts() const;
  int UnitPathMtu(std::uint32_t unit);
  void SetAudioDropouts(bool dropouts);
  // Datagrams the streaming operations could not hand to the system at once and
  // dropped, each one also marked as a dropout.
  std::uint64_t DroppedSends() const { return droppedSends_.load(std::memory_order_relaxed); }
  // Received datagrams dropped unfiled: malformed, or a reply for a block no instance
  // asked for or still plays.
  std::uint64_t RefusedDatagrams() const { return refusedDatagrams_.load(std::memory_order_relaxed); }
  // Unit blocks shed because a unit's replies stood in a queue on the way (LinkPace),
  // each also marked as a dropout.
  std::uint64_t ShedBlocks() const { return shedBlocks_.load(std::memory_order_relaxed); }

  // The streaming operations, once per block on the host's audio thread.
  void SendMidi(std::uint32_t unitAddress, const VstTimeInfo* timeInfo, const VstEvents* events);
  void SendMidiAt(std::uint32_t sequence, std::uint32_t unitAddress, const VstTimeInfo* timeInfo,
                  const VstEvents* events);
  void SendAudio(std::uint32_t unitAddress, std::uint32_t channel, const VstTimeInfo* timeInfo, const float* first,
                 const float* second, std::int32_t frames);
  void SendAudioAt(std::uint32_t sequence, std::uint32_t unitAddress, std::uint32_t channel,
                   const VstTimeInfo* timeInfo, const float* first, const float* second, std::int32_t frames);
  void ReceiveAudio();
  // As ReceiveAudio; returns with the stream mutex held.
  void ReceiveAudioHoldingStream();
  // Waits a bounded while, asleep, for a drain another thread has under way to end; true
  // when one ended meanwhile, false when none was under way or the bound passed first.
  bool AwaitDrainUnderWay();
  void RequestAudio(const VstTimeInfo* timeInfo);
  // The instance has sent its audio and MIDI of its current block: the block's
  // request goes out once every part of it is out.
  void FinishBlock(const QuorvinInstance* instance, const VstTimeInfo* timeInfo);
  // FinishBlock, then ReceiveAudioHoldingStream, under one hold of the stream mutex.
  void FinishBlockThenReceive(const QuorvinInstance* instance, const VstTimeInfo* timeInfo);
  // SendAudioAt, then FinishBlockThenReceive.
  void SendAudioFinishThenReceive(const QuorvinInstance* instance, std::uint32_t sequence, std::uint32_t unitAddress,
                                  std::uint32_t channel, const VstTimeInfo* timeInfo, const float* first,
                                  const float* second, std::int32_t frames);
  // An offline render's wait for the reply to a block whose request went out
  // (QuorvinReplyWait.cpp).
  // It waits until the reply is `dueAfter` its request, and never past `notAfter`.
  // Whether the instance holds a reply to a block after `block`: the unit answers in order.
  static bool AnsweredAfter(QuorvinInstance* instance, std::uint32_t block);
  ReplyWait AwaitReply(QuorvinInstance* instance, std::uint32_t block, std::chrono::microseconds dueAfter,
                       std::chrono::steady_clock::time_point notAfter = std::chrono::steady_clock::time_point::max());
  // With the stream mutex held: whether `unit` answered a block after `block`, in time to
  // play or not.
  bool UnitAnsweredAfter(std::uint32_t unit, std::uint32_t block) const { return heard_.AnsweredAfter(unit, block); }

 private:
  void ReadStoredLatency();
  // With the mutex held: the registry part of AddInstance.
  void Register(QuorvinInstance* instance);
  // Makes this client the one the unit-list handler serves and hooks the handler into
  // the server list, which starts browsing for units.
  void RegisterUnitListHandler();
  void ForgetUnitListHandler();
  // The unit-list handler, on the discovery worker thread: refreshes the patch cache
  // with the resolved units, then tells every registered instance.
  static void OnUnitListChanged();
  void NotifyServerListChanged();
  // Calls call(instance) for every registered instance but excluded, without the
  // mutex. An instance removed meanwhile is skipped.
  template <typename Call>
  void CallEach(const QuorvinInstance* excluded, Call call);
  // With the mutex held: waits until no other thread is in a call-out to instance.
  void WaitForCallouts(std::unique_lock<std::mutex>& lock, const QuorvinInstance* instance);

  // With the mutex held, off the audio thread: the sockets of every unit in use, with
  // room for the replies of all its instances that arrive within the latency and for
  // a block of their datagrams; then tells each instance whether its unit's replies fit, and publishes
  // the roster. Sockets of units no longer in use are closed once no audio thread can
  // reach them.
  void PrepareUnitSockets();

  struct Registration;
  struct Roster;
  struct RosterUnit;
  // With the mutex held: makes the registry and sockets as they stand the roster the
  // audio thread walks; the previous one is out of use when it returns.
  void PublishRoster();
  // With the stream mutex held: the roster the streaming operations walk.
  const Roster& CurrentRoster() const { return rosters_[activeRoster_]; }

  // With the stream mutex held, on the audio thread: the unit's sockets, null for a
  // unit that has none yet (it uses the first socket); the socket of one share of its
  // requests.
  const RosterUnit* UnitFor(const Roster& roster, std::uint32_t unit);
  Client* ShareSocket(const Roster& roster, std::size_t unitIndex, std::uint32_t share);
  // The instance's block count as the client sees it: until the instance takes a
  // block, the counter when it registered, so that the instances of a session opened
  // while the counter stands at n take part in block n + 1 together and hold its
  // request back until all have sent it.
  std::uint32_t CountOf(const Roster& roster, const QuorvinInstance* instance) const {
    const std::uint32_t own = instance->getBufferCount();
    return roster.uncounted.empty() ? own : RegisteredCountOf(roster, instance, own);
  }
  std::uint32_t RegisteredCountOf(const Roster& roster, const QuorvinInstance* instance, std::uint32_t own) const;
  // Whether an active instance other than caller has taken part in the current block
  // or is one block behind it, still to join.
  bool CurrentBlockHasParticipants(const Roster& roster, const QuorvinInstance* caller) const;
  // One drain of every unit socket by one audio thread, for ReceiveAudio: the
  // receives run without the stream mutex (held in stream otherwise), the filing of
  // what they brought with it. While it lasts no other thread drains, and the roster's
  // sockets stay open.
  class Drainer {
   public:
    Drainer(QuorvinClient& client, const Roster& roster, std::unique_lock<StreamMutex>& stream);
    ~Drainer();
    Drainer(const Drainer&) = delete;
    Drainer& operator=(const Drainer&) = delete;
    // False when an unknown unit error ended the drain.
    bool Run();

   private:
    // Receives what waits on one socket; false as Run.
    bool Drain(Client& socket);
    // Drains the unit sockets a look finds datagrams on, counting them in ready.
    bool DrainReady(std::size_t& ready);

    // Far more than the replies of one block for every channel of many units.
    static constexpr int kMaxDatagrams = 4096;
    QuorvinClient& client_;
    const Roster& roster_;
    std::unique_lock<StreamMutex>& stream_;
    int budget_ = kMaxDatagrams;
  };
  // Whether an audio thread is in a drain, and the drains ended so far: a block that
  // waits for the drain under way sleeps on the count (AwaitDrainUnderWay).
  bool draining_ = false;
  EventCount drainsEnded_;
  // Under the stream mutex: the latest block each unit answered.
  HeardUnits heard_;
  // With the stream mutex held: whether the instance's slot holds the reply to block.
  bool HoldsReply(QuorvinInstance* instance, std::uint32_t block);
  // With the stream mutex held in stream: waits, at most `slice`, for a datagram on the
  // roster's sockets, without the mutex while it waits.
  void AwaitDatagram(const Roster& roster, std::chrono::nanoseconds slice, std::unique_lock<StreamMutex>& stream);
  // Handles received datagrams [from, to) of the batch; false when an unknown unit
  // error ended the call, the datagrams behind it kept for the next call.
  bool HandleReceived(const Roster& roster, int from, int to);
  // A datagram of SendMidi or SendAudio on its way out: the buffer it is built in, the
  // socket it leaves through, its sequence, and the room it took in the socket's send
  // queue. In a send buffer of its own it is built and sent without the stream mutex,
  // holding the roster's sockets open (its count of sends in flight); in the packet
  // buffer, when every send buffer is taken, with the mutex held throughout. No buffer
  // when the queue has no room for it beside the requests': it is dropped.
  struct Outgoing {
    unsigned char* buffer = nullptr;
    int sendBuffer = -1;
    Client* socket = nullptr;
    const Roster* roster = nullptr;
    std::uint32_t sequence = 0;
    SendRoom* room = nullptr;
    std::int64_t cost = 0;
  };
  // With the stream mutex held in stream: takes what the datagrams must agree with (the
  // counter, the socket), room for `count` of them costing `cost` in all, and a
  // buffer; lets go of the mutex when it got a send buffer. Without room it counts them
  // dropped and gives no buffer.
  // The audio of a channel leaves through the socket its replies come back to; MIDI
  // (channel -1) through the first.
  Outgoing StartOutgoing(const Roster& roster, std::uint32_t unit, int channel, std::uint32_t sequence,
                         std::int64_t cost, std::size_t count, std::unique_lock<StreamMutex>& stream);
  // Sends length bytes of the datagram to the unit without waiting; one that cannot be
  // queued at once is dropped and counted as a dropout.
  void SendOutgoing(const Outgoing& out, std::uint32_t unit, std::size_t length, std::unique_lock<StreamMutex>& stream);
  // With the stream mutex held in stream: the sends of SendMidi and SendAudio, with the
  // sequence their datagrams carry.
  void SendMidiLocked(std::uint32_t sequence, std::uint32_t unitAddress, const VstTimeInfo* timeInfo,
                      const VstEvents* events, std::unique_lock<StreamMutex>& stream);
  void SendAudioLocked(std::uint32_t sequence, std::uint32_t unitAddress, std::uint32_t channel,
                       const VstTimeInfo* timeInfo, const float* first, const float* second, std::int32_t frames,
                       std::unique_lock<StreamMutex>& stream);
  // Gives the send buffer and the hold on the sockets back.
  void EndOutgoing(const Outgoing& out);
  void SendMidiPacket(const Outgoing& out, std::uint32_t unitAddress, std::size_t count,
                      std::unique_lock<StreamMutex>& stream);
  // With the stream mutex held: sends one datagram to the unit through socket without
  // waiting, as SendOutgoing.
  void SendToUnit(Client* socket, std::uint32_t unit, const void* data, std::size_t length);
  // With the stream mutex held: a send to the unit failed with the error number why.
  void NoteDroppedSend(std::uint32_t unit, int why);
  // With the stream mutex held, at a datagram of a unit block's audio, for a unit with
  // several sockets (QuorvinClientAdmission.cpp): whether every socket's queue takes its
  // share of the block. A block one of them cannot take yields on all of them, so that
  // every instance on the unit loses the same blocks, whichever socket it sends through.
  bool AdmitUnitBlock(const Roster& roster, const RosterUnit& entry, std::uint32_t sequence, std::int64_t cost);
  // With the stream mutex held, at a unit block's audio or request: whether the unit's
  // link carries it in time (LinkPace), the same for every instance on the unit; a block
  // shed is counted and marked as a dropout.
  bool PaceAdmits(const RosterUnit& entry, std::uint32_t block);
  void NoteShedBlock(const RosterUnit& entry);
  // With the stream mutex held: a reply to `block` from `sender` arrived as datagram
  // `index` of the batch says; the unit's pace learns its delay.
  void NoteReplyArrival(const Roster& roster, std::uint32_t sender, std::uint32_t block, int index,
                        ArrivalClock& clock);
  void NoteUnitError(const Roster& roster, const ErrorPacket* packet, std::uint32_t sender);
  // A received reply, its head in host order and its samples still in network order
  // (ReceivedPacketHeadToHost), goes to every instance that asked for it and has not
  // played it; each copy converts the samples on the way into the slot. A reply that no
  // instance takes is refused.
  // `found` is where the routes to its unit and channel start, as the batch's look ahead
  // found them, or kRouteUnknown.
  void FileAudio(const Roster& roster, const AudioPacket* packet, std::uint32_t sender, std::size_t found);
  // What filing a reply into an instance's slot came to.
  enum class Filing {
    NotAwaited,    // the instance does not wait for the reply's block
    Filed,         // the slot holds the block (or a repeat of it came)
    Unplayable,    // a sample is out of range: the block plays silence
    Contradicted,  // another reply for the block differs: the block plays silence
  };
  // A slot's reserved byte while the block it names plays silence, whatever comes for it.
  static constexpr std::uint8_t kSetAside = 0xd0;
  Filing FileInto(const Roster& roster, QuorvinInstance* instance, const AudioPacket* packet);
  Filing FileAgain(AudioPacket* slot, const AudioPacket* packet, int slotFrames);
  static Filing SetAside(AudioPacket* slot, Filing why);
  // Whether the instance may still play block `sequence`: it is not older than the first
  // block the instance plays in the block it is in. That one still counts: a block's drain
  // runs before its instance plays.
  bool Awaits(const Roster& roster, const QuorvinInstance* instance, UnitBlocks blocks, std::uint32_t sequence) const;
  void RebuildRoutes(const Roster& roster);
  // ReceiveAudio and FinishBlock with the stream mutex held in `stream` (the drain lets it
  // go for its receives).
  void ReceiveAudioLocked(std::unique_lock<StreamMutex>& stream);
  void FinishBlockLocked(const QuorvinInstance* instance, const VstTimeInfo* timeInfo);
  // Ends a streaming operation with the stream mutex held for the caller, taken again if
  // `stream` let it go.
  static void LeaveHeld(std::unique_lock<StreamMutex>& stream);
  // Before received datagrams [from, to) of the batch are filed: asks the memory for
  // what filing them will read, and notes in receivedRoutes_ where each one's routes start.
  void PrefetchFiling(const Roster& roster, int from, int to);
  // Whether an active instance has not reached the current block yet.
  bool RequestHeldBack(const Roster& roster, bool unitlessToo);
  // What the stream knows of asking for one block: its parts that joined through
  // NextBlock and have not finished, whether a part finished or a caller asked for it
  // (and with which time), and whether its requests went out.
  struct BlockAsk {
    std::uint32_t block = 0;
    // The unit blocks the host block travels as: sequences block - span + 1 to block.
    std::uint32_t span = 1;
    unsigned openParts = 0;
    bool asked = false;
    bool sent = false;
    VstTimeInfo time{};
    // Something of the block reached the units, or may still: it is owed a request.
    bool owed() const { return !sent && (asked || openParts > 0); }
  };
  // With the stream mutex held: the block's requests, one per unit, once.
  void SendRequests(const Roster& roster, BlockAsk& ask);
  // With the stream mutex held: the requests of one unit block, part `part` (0 the
  // oldest) of a host block of `span`: one per unit, or one per share of a unit whose
  // replies are spread over several sockets.
  void SendRequestsFor(const Roster& roster, const VstTimeInfo& time, std::uint32_t sequence, std::uint32_t part,
                       std::uint32_t span);
  // The unit's place in the roster's units, or kNoUnit.
  static std::size_t UnitIndexOf(const Roster& roster, std::uint32_t unit);
  // Which of the unit's sockets the replies of a channel (the index-th the unit is
  // asked for) to part `part` of a host block of `span` come back to.
  static std::uint32_t ShareOf(const Roster& roster, std::size_t unitIndex, std::uint32_t index, std::uint32_t part,
                               std::uint32_t span);
  void SendCurrentRequests(const Roster& roster);
  // The last instance left: no one finishes the blocks under way, and their requests,
  // part-filled, would go out with the next instance's first block.
  void ForgetBlocksUnderWay();
  // With the stream mutex held: the block under way is the counter's, nothing of it asked.
  void AskAtCounter();
  // With the stream mutex held: the counter moves to blocks. The block it leaves keeps
  // its request owed until its open parts finish (an instance the host runs late in
  // one cycle, on another thread); one without open parts, that waited for an instance
  // the host skipped, gets it now, and so does a block left before that.
  // keepAsked: the block left is kept open for the instances still one behind it, its
  // request owed until they finish it or the counter moves again (an instance whose call
  // ran past the block's end started the next before the others came to it).
  void MoveCounter(const Roster& roster, std::uint64_t blocks, bool keepAsked = false);
  // Whether an active instance with a unit has yet to come to the block left.
  bool LeavingHeldBack(const Roster& roster) const;
  std::uint32_t Counter() const { return static_cast<std::uint32_t>(blocks_.load(std::memory_order_relaxed)); }
  // Whether own is one host block behind the current one (its span of blocks).
  bool OneBehind(std::uint32_t own) const { return Counter() - own == current_.span; }
  // With the stream mutex held: the unit blocks of one instance's block size.
  static UnitBlocks BlocksOf(const QuorvinInstance* instance);
  // With the stream mutex held: counts a datagram dropped unfiled; true when a line may
  // be logged (one a second at most).
  bool CountRefusal();
  void NoteRefusal(ReceivedPacket outcome, std::uint32_t sender);
  void NoteRefusedReply(const AudioPacket* packet, std::uint32_t sender, const char* why);

  mutable std::mutex mutex_;
  struct Callout {
    const QuorvinInstance* instance;
    std::thread::id thread;
  };
  std::vector<Callout> callouts_;
  std::condition_variable calloutEnded_;
  std::atomic<bool> destroyed_{false};
  std::vector<QuorvinInstance*> instances_;
  std::unique_ptr<Client> socket_;
  struct UnitSockets {
    std::uint32_t unit = 0;
    // Each sends the audio and the requests of a share of the unit's channels and gets
    // their replies; the first also sends the instances' MIDI. They only grow in number
    // while the unit is in use, so that no reply on its way is lost.
    std::vector<std::unique_ptr<Client>> sockets;
    int sendBytes = 0;     // what each was asked for
    int receiveBytes = 0;  // what each was asked for
    // The replies of one host block a socket has room for.
    int repliesPerSocket = 1;
    // The most unit blocks a host block of its instances makes: they go out in one burst.
    std::size_t span = 1;
    // The share (socket) of each channel's audio.
    std::array<std::uint8_t, kMaskChannels> shareOfChannel{};
    // How much of the stream the unit's link carries in time; kept while the unit is in use.
    std::unique_ptr<LinkPace> pace = std::make_unique<LinkPace>();
  };
  std::vector<UnitSockets> unitSockets_;
  // What one host block of a unit's instances takes, for PrepareUnitSockets: the
  // replies (unit blocks times instances), the largest reply's share of a receive
  // buffer, and what their audio costs of a send buffer.
  struct UnitBytes {
    std::uint32_t unit = 0;
    // Per host block; its largest span of unit blocks.
    std::size_t replies = 0;
    std::size_t span = 0;
    std::size_t replyBytes = 0;
    // The largest audio datagram's, and the whole host block's.
    std::size_t datagramCost = 0;
    std::size_t send = 0;
    // Set when the system's limit cannot hold the replies even spread: the receive
    // buffer that would; and the send buffer that would queue a block's datagrams.
    std::uint32_t needed = 0;
    std::uint32_t sendNeeded = 0;
  };
  std::vector<UnitBytes> unitBytes_;
  // With the mutex held: a unit's sockets, as many as its replies within the latency
  // need and the system's limit allows, each with room for its share of them.
  void PrepareReplySockets(UnitSockets& sockets, UnitBytes& bytes);
  // With the mutex held: notes in bytes, and logs once, what the system's limits would
  // have to be where even the most sockets cannot take a host block: receives and
  // sends are what one socket takes of it, as granted.
  void NoteShortfalls(UnitBytes& bytes, std::size_t granted, std::size_t sendGranted, std::size_t count,
                      std::size_t receives, std::size_t sends);
  // With the mutex held: the socket each channel's audio leaves through, until the
  // audio thread's requests say where its replies come back.
  void SpreadChannels(UnitSockets& sockets);
  // With the mutex held: a new socket of a unit, connected to its streaming port.
  std::unique_ptr<Client> MakeUnitSocket(std::uint32_t unit);
  // With the mutex held: grows every socket's send buffer to bytes (never less than
  // kSocketBufferBytes); it never shrinks.
  void GrowSendBuffers(UnitSockets& sockets, std::size_t bytes);
  bool spreadLogged_ = false;
  bool shortBufferLogged_ = false;
  bool shortSendBufferLogged_ = false;
  bool connectLogged_ = false;
  // Registered instances that have not taken a block yet: the counter at their
  // registration, and their own count then. The audio thread marks one counted when
  // it takes its first block.
  struct Registration {
    const QuorvinInstance* instance;
    std::uint32_t registeredAt;
    std::uint32_t ownCount;
    std::atomic<bool> counted{false};
  };
  std::vector<std::unique_ptr<Registration>> uncounted_;
  // Taken out of the registry, freed once no roster reaches them.
  std::vector<std::unique_ptr<Registration>> retiredRegistrations_;
  std::vector<std::unique_ptr<Client>> retiredSockets_;
  std::vector<std::unique_ptr<LinkPace>> retiredPaces_;

  // Where the audio thread files a reply: by unit, channel and registry position. The
  // key holds unit and channel in one word, which the search for a reply's routes
  // compares.
  struct Route {
    std::uint32_t unit;
    int channel;
    std::size_t position;
    std::uint64_t key;

    static std::uint64_t KeyOf(std::uint32_t unit, int channel) {
      return (std::uint64_t{unit} << 32) | static_cast<std::uint32_t>(channel);
    }
  };
  // One request of a unit block: to a unit, for one share of its channels.
  struct UnitRequest {
    std::uint32_t unit;
    // The unit's place in the roster's units; kNoUnit for one that has no sockets yet.
    std::size_t unitIndex;
    std::uint32_t share;
    AudioRequestPacket packet;
    // In the unit's first share's request: the channels asked for so far, in any share.
    std::uint64_t channels = 0;
    std::uint32_t channelCount = 0;
  };
  static constexpr std::size_t kNoUnit = static_cast<std::size_t>(-1);
  // A unit's sockets as the audio thread uses them.
  struct RosterUnit {
    std::uint32_t unit;
    // Its sockets: sockets[firstSocket, firstSocket + socketCount).
    std::size_t firstSocket;
    std::size_t socketCount;
    std::uint32_t repliesPerSocket;
    // The share each channel's audio leaves through: as its last request asked, under
    // the stream mutex.
    mutable std::array<std::uint8_t, kMaskChannels> shareOfChannel;
    // Under the stream mutex.
    LinkPace* pace;
  };
  struct Roster {
    std::uint64_t generation = 0;
    std::vector<QuorvinInstance*> instances;
    // The audio thread takes out those that took their first block.
    mutable std::vector<Registration*> uncounted;
    // Every unit socket, each with its unit: what a drain reads.
    std::vector<std::pair<std::uint32_t, Client*>> sockets;
    // Each socket's send queue, as sockets.
    std::vector<std::unique_ptr<SendRoom>> rooms;
    std::vector<RosterUnit> units;
    // Room the audio thread fills under the stream mutex, sized here so that it never
    // allocates: the routes sorted by unit and channel, each instance's route as it
    // was taken, and one request per unit and share.
    mutable std::vector<Route> routes;
    mutable std::vector<Route> routeOf;
    // Where each instance asked its last blocks, as instances.
    mutable std::vector<AskedRoutes> asked;
    mutable std::vector<UnitRequest> requests;
    // Sends and drains under way without the stream mutex through these sockets
    // (Outgoing, Drainer): a roster replaced is out of use once none is left.
    mutable std::atomic<unsigned> socketUsers{0};
  };
  Roster rosters_[2];
  // Written under the mutex and the stream mutex, read under either.
  int activeRoster_ = 0;
  std::uint64_t rosterGeneration_ = 0;

  // The audio side, under the stream mutex.
  StreamMutex streamMutex_;
  double lastTime_ = 0.0;
  // The blocks counted so far; the shared counter, the sequence of every datagram, is
  // its low 32 bits. The rest tells the receive slots apart across the wrap.
  std::atomic<std::uint64_t> blocks_{0};
  // The current block, and the one the counter left while parts of it were open.
  BlockAsk current_;
  BlockAsk leaving_;
  // The unit blocks whose requests went out, each in its receive slot's place: what an
  // offline render's wait may wait for.
  static constexpr std::uint64_t kNoBlock = ~std::uint64_t{0};
  std::array<std::uint64_t, kReceiveSlots> requestedBlocks_ = MakeNoBlocks();
  std::array<std::chrono::steady_clock::time_point, kReceiveSlots> requestedAt_{};
  // Past the last block asked when the routes were last seen to change: replies to the
  // blocks before it may be for instances that have moved since they asked. Blocks
  // further back than the ring and a ring's worth of slack are played or given up.
  static constexpr std::uint32_t kMoveReach = 2 * kReceiveSlots;
  static_assert(AskedRoutes::kSlots == kReceiveSlots);
  // The wall clock's offset from the steady one as the last batch of replies found it.
  ArrivalClock::Kept arrivalOffset_;
  std::uint32_t lastMove_ = 0;
  bool moved_ = false;
  void NoteMove();
  static constexpr std::array<std::uint64_t, kReceiveSlots> MakeNoBlocks() {
    std::array<std::uint64_t, kReceiveSlots> blocks{};
    blocks.fill(kNoBlock);
    return blocks;
  }
  // What an owed request that no part finished goes out with.
  VstTimeInfo lastAskTime_{};
  // What NextBlock learns of the host's clock: the calls of the current block, whether
  // two of them in a row had one time, the time of the last call, and whether the
  // last block with several calls showed the clock marking blocks; the time its starter
  // had, and whether it differed from the block before's (a stopped position does not).
  unsigned blockCalls_ = 0;
  bool sameTimeInBlock_ = false;
  double previousCallTime_ = 0.0;
  bool clockMarksBlocks_ = false;
  double blockTime_ = BlockStart::kUnknown;
  bool hostTimeMoves_ = false;
  // What the current block's cycle showed: the transport's move per host block, the
  // steady clock when it began and between the last two beginnings (BlockMembership).
  double blockAdvance_ = BlockStart::kUnknown;
  double blockStartedAt_ = BlockStart::kUnknown;
  double blockInterval_ = BlockStart::kUnknown;
  std::unique_ptr<unsigned char[]> packetBuffer_;
  std::size_t packetBufferSize_ = 0;
  // More than the audio threads of any host's process graph.
  static constexpr std::size_t kSendBuffers = 8;
  SendBuffers sendBuffers_{kSendBuffers, kPacketBufferBytes};
  // Datagrams are received in batches, each into a buffer that holds the largest. A
  // batch holds a block's replies of every channel of a unit and more, so that the
  // drain of a unit's socket comes back short, and done, in one receive.
  static constexpr int kReceiveBatch = 24;
  DatagramBuffers receiveBuffers_{kReceiveBatch, kPacketBufferBytes};
  mmsghdr receiveMessages_[kReceiveBatch]{};
  iovec receiveVectors_[kReceiveBatch]{};
  sockaddr_in receiveSenders_[kReceiveBatch]{};
  // Each datagram's arrival, as the kernel stamped it on a unit socket (SO_TIMESTAMPNS).
  static constexpr std::size_t kReceiveControlBytes = CMSG_SPACE(sizeof(timespec));
  alignas(cmsghdr) unsigned char receiveControls_[kReceiveBatch][kReceiveControlBytes]{};
  // Whether the first socket ever sent: until then it has no port, and nothing can
  // arrive on it.
  bool firstSocketSent_ = false;
  // Whether the last drain found datagrams on every unit socket (ReceiveAudio).
  bool everySocketHadDatagrams_ = false;
  // NextBlock calls so far, whether the current host block was drained, and the call
  // the last ReceiveAudio came after: an instance that joined the block since finds
  // the drain done.
  std::uint64_t blockCallSerial_ = 0;
  bool drainedInBlock_ = false;
  std::uint64_t drainedAtCall_ = 0;
  // Received datagrams behind an unknown unit error, for the next call.
  int leftoverFrom_ = 0;
  int leftoverTo_ = 0;
  // The routes are taken from this roster generation; stale when an instance was
  // seen on another unit or channel.
  std::uint64_t routesGeneration_ = 0;
  bool routesStale_ = true;
  // Per datagram of the batch: where its routes start, found once for the look ahead and
  // the filing; kRouteUnknown when the routes were not taken or were taken anew since.
  static constexpr std::size_t kRouteUnknown = static_cast<std::size_t>(-1);
  std::size_t receivedRoutes_[kReceiveBatch]{};
  std::uint64_t routesTaken_ = 0;
  std::uint64_t receivedRoutesTaken_ = 0;
  // Where the last held-back request found an instance still to come.
  std::uint64_t holdGeneration_ = 0;
  std::size_t holdPosition_ = 0;
  std::atomic<std::uint32_t> latency_{kDefaultLatency};
  Lock processLock_{kProcessLockSpins};
  // The thread in the processing lock and how often it entered it (only it changes them).
  static constexpr pthread_t kNoOwner = 0;
  std::atomic<pthread_t> processOwner_{kNoOwner};
  unsigned processDepth_ = 0;
  std::atomic<bool> dropouts_{false};

  // Dropped sends, refused datagrams and shed blocks are logged at most this often.
  static constexpr std::chrono::seconds kDropLogInterval{1};
  bool oversizeLogged_ = false;
  std::atomic<std::uint64_t> refusedDatagrams_{0};
  std::chrono::steady_clock::time_point lastRefusalLog_{};
  std::atomic<std::uint64_t> droppedSends_{0};
  std::chrono::steady_clock::time_point lastDroppedSendLog_{};
  std::atomic<std::uint64_t> shedBlocks_{0};
  std::chrono::steady_clock::time_point lastShedLog_{};
  // When an offline render last waited for a reply: no unit's blocks are shed for a
  // while after, since a render's waits pace it to its link.
  std::chrono::steady_clock::time_point lastReplyWait_{};
};

}  // namespace QuorvinClient
