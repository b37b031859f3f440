#pragma once
// The process's streaming client: the UDP socket to the units, the datagram buffer,
// the registered plug-in instances, the shared block counter, the latency, the
// processing lock and the dropout flag. The exports of QuorvinClient.h reach the one
// process-wide object; tests may build their own.
//
// Each unit in use gets a socket of its own, from which its datagrams go out and to
// which its replies come back (the wire is the same): the receive buffer an
// unprivileged process may ask for holds one block of replies of a whole unit at
// large block sizes, but not those of several units. The sockets and their buffers
// are made and grown when instances register or change unit or block size, never on
// the audio thread; a unit that has none yet uses the first socket.
//
// The client mutex guards the instance registry, the packet buffer, the sockets and
// the counter. Every registry walk or change and every streaming operation holds it
// for its whole length, so the shared buffer stays safe even when a plug-in skips
// the processing lock. Under it the client calls only the instances' quick getters
// and flag setters; setLatency and updateChannelBusy, which reach the host and the
// editor, are called without the mutex, one instance at a time. Each such call-out is
// noted while it runs, and RemoveInstance waits for the call-outs to the instance it
// removes, so no instance is called after RemoveInstance returns: a host may destroy
// an instance on one thread while another instance's routing or latency changes on
// another.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "Client.h"
#include "Lock.h"
#include "StreamPacket.h"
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
  static constexpr std::uint32_t kReceiveSlots = 17;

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

  void AddInstance(QuorvinInstance* instance);
  void RemoveInstance(QuorvinInstance* instance);
  // A registered instance's unit or block size changed.
  void InstanceChanged(const QuorvinInstance* instance);
  unsigned NumInstances() const;

  std::uint32_t BufferCount(double timeValue);
  void SetBufferCount(std::uint32_t count);
  std::uint32_t NextBlock(const QuorvinInstance* instance, double timeValue);
  unsigned BufferLatency() const;
  void SetBufferLatency(unsigned blocks);

  bool ChannelAvailable(std::uint32_t unitAddress, int channel, const QuorvinInstance* asker) const;
  void UpdateChannelBusy(const QuorvinInstance* instance);

  void ProcessLock();
  void ProcessUnlock();
  bool AudioDropouts() const;
  void SetAudioDropouts(bool dropouts);

  // The streaming operations, once per block on the host's audio thread.
  void SendMidi(std::uint32_t unitAddress, const VstTimeInfo* timeInfo, const VstEvents* events);
  void SendAudio(std::uint32_t unitAddress, std::uint32_t channel, const VstTimeInfo* timeInfo, const float* first,
                 const float* second, std::int32_t frames);
  void ReceiveAudio();
  void RequestAudio(const VstTimeInfo* timeInfo);

 private:
  void ReadStoredLatency();
  // Makes this client the one the unit-list handler serves and hooks the handler into
  // the server list, which starts browsing for units.
  void RegisterUnitListHandler();
  void ForgetUnitListHandler();
  // The unit-list handler, on the discovery worker thread: refreshes the patch cache
  // with the resolved units, then tells every registered instance.
  static void OnUnitListChanged();
  void NotifyServerListChanged();
  // Whether an active instance other than caller has taken part in the current block
  // or is one block behind it, still to join.
  bool CurrentBlockHasParticipants(const QuorvinInstance* caller) const;
  // The instance's block count as the client sees it: until the instance takes a
  // block, the counter when it registered, so that the instances of a session opened
  // while the counter stands at n take part in block n + 1 together and hold its
  // request back until all have sent it.
  std::uint32_t CountOf(const QuorvinInstance* instance) const;
  // Calls call(instance) for every registered instance but excluded, without the
  // mutex. An instance removed meanwhile is skipped.
  template <typename Call>
  void CallEach(const QuorvinInstance* excluded, Call call);
  // With the mutex held: waits until no other thread is in a call-out to instance.
  void WaitForCallouts(std::unique_lock<std::mutex>& lock, const QuorvinInstance* instance);

  // With the mutex held, off the audio thread: a socket for every unit in use, with
  // room for a block of replies of all its instances; sockets of units no longer in
  // use are closed.
  void PrepareUnitSockets();
  // The socket that streams to unit.
  Client& SocketFor(std::uint32_t unit);
  // Receives what waits on one socket, at most budget datagrams in all; an unknown
  // unit error ends it.
  void Drain(Client& socket, int& budget);

  void SendMidiPacket(std::uint32_t unitAddress, std::size_t count);
  void NoteUnitError(const ErrorPacket* packet, std::uint32_t sender);
  void FileAudio(const AudioPacket* packet, std::uint32_t sender);
  void NoteRefusal(ReceivedPacket outcome, std::uint32_t sender);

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
  struct UnitSocket {
    std::uint32_t unit;
    std::unique_ptr<Client> socket;
    int receiveBytes;  // what was asked for
  };
  std::vector<UnitSocket> unitSockets_;
  std::vector<std::pair<std::uint32_t, std::size_t>> replyBytes_;  // per unit, for PrepareUnitSockets
  bool shortBufferLogged_ = false;
  double lastTime_ = 0.0;
  std::uint32_t counter_ = 0;
  // What NextBlock learns of the host's clock: the calls of the current block, whether
  // two of them in a row had one time, the time of the last call, and whether the
  // last block with several calls showed the clock marking blocks.
  unsigned blockCalls_ = 0;
  bool sameTimeInBlock_ = false;
  double previousCallTime_ = 0.0;
  bool clockMarksBlocks_ = false;
  // Registered instances that have not taken a block yet: the counter at their
  // registration, and their own count then.
  struct Uncounted {
    const QuorvinInstance* instance;
    std::uint32_t registeredAt;
    std::uint32_t ownCount;
  };
  std::vector<Uncounted> uncounted_;
  std::unique_ptr<unsigned char[]> packetBuffer_;
  std::size_t packetBufferSize_ = 0;
  std::atomic<std::uint32_t> latency_{kDefaultLatency};
  Lock processLock_;
  std::atomic<bool> dropouts_{false};

  bool oversizeLogged_ = false;
  std::uint64_t refusedDatagrams_ = 0;
  std::chrono::steady_clock::time_point lastRefusalLog_{};
};

}  // namespace QuorvinClient
