#pragma once
// The unit's streaming service on UDP port 50000: takes MIDI and input audio,
// answers each AREQ with one AUDI per requested channel to the request's source,
// sends ERRR on format mismatches, and misbehaves as its fault rules say.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "sim/BlockRenderer.h"
#include "sim/FaultPlan.h"
#include "sim/HeldReplies.h"
#include "sim/Recorder.h"
#include "sim/UdpSocket.h"
#include "sim/UnitConfig.h"
#include "sim/WakeSignal.h"

namespace simunit {

class UdpStreamingService {
 public:
  explicit UdpStreamingService(StreamingConfig config);
  ~UdpStreamingService();
  UdpStreamingService(const UdpStreamingService&) = delete;
  UdpStreamingService& operator=(const UdpStreamingService&) = delete;

  // Binds `address`:50000 and starts the receive thread.
  bool Start(std::uint32_t address, std::string* why = nullptr);
  // Ends the receive thread promptly, stalled or not; held replies are discarded.
  void Stop();
  bool Running() const { return thread_.joinable(); }

  // Each takes effect from the next request on.
  void SetGain(float gain);
  void SetProcessor(AudioProcessor processor);
  void SetDelay(std::uint32_t blocks);
  // Requests from now on are answered `after` they came (0: at once).
  void SetAnswerAfter(std::chrono::microseconds after);
  // Each request from now on answered up to `jitter` later still, by a draw of its own
  // from `seed`; the answers keep their order, as behind a queue on the way.
  void SetAnswerJitter(std::chrono::microseconds jitter, std::uint32_t seed = 1);
  // Requests from now on are answered once the host's clock (AdvanceHostClock, in the
  // host's frames) has moved `after` past where it stood when they came, whatever the
  // wall clock does: a unit that takes its time, as the host's timeline sees it, on a
  // machine of any speed. Negative: off.
  void PaceAnswersOnHostClock(double after);

  // The host's clock reaches `clock`: the requests that came before are stamped with the
  // clock as it stood, and those now due are answered before this returns (false when
  // that took longer than `timeout`).
  bool AdvanceHostClock(double clock, std::chrono::milliseconds timeout);
  // 0 leaves that value unchecked.
  void SetExpectedFormat(std::uint16_t blockSize, double sampleRate);
  void AddFault(const FaultRule& rule);
  void ClearFaults();
  // Stops answering requests until Release (received datagrams are still taken in).
  void Stall();
  void Release();

  const Recorder& Recording() const { return recorder_; }

 private:
  struct RequestPlan;

  void Run();
  void RunBusy();
  // Handles every datagram queued.
  void HandleQueued(std::vector<std::uint8_t>& buffer);
  void Handle(std::span<const std::uint8_t> bytes, const UdpSocket::Datagram& from);
  // Answers the requests whose time has come; the time until the next one is due.
  std::optional<std::chrono::steady_clock::duration> AnswerDue();
  // Takes the host clock asked for, once the datagrams queued before were handled (and
  // stamped with the clock as it stood), answers what is due on it and tells
  // AdvanceHostClock.
  void FollowHostClock(std::vector<std::uint8_t>& buffer);
  void Answer(const unitcodec::AudioRequestDatagram& request, std::uint32_t address, std::uint16_t port);
  std::optional<RequestPlan> PlanRequest(const unitcodec::AudioRequestDatagram& request);
  void SendReply(const unitcodec::AudioDatagram& reply, const std::vector<FaultRule>& rules,
                 std::uint32_t requestSequence, std::uint32_t address, std::uint16_t port);
  void EmitReply(const OutgoingDatagram& datagram);
  void SendError(const unitcodec::AudioRequestDatagram& request, std::int32_t code, std::uint32_t address,
                 std::uint16_t port);
  void Emit(const OutgoingDatagram& datagram, std::uint64_t UnitCounters::*counter);
  void Log(const std::string& line) const;

  const LineSink log_;
  const AnswerSink answered_;
  const bool busyPoll_;
  const int busyPollCore_;
  Recorder recorder_;

  // Settings and faults, shared with the test's thread.
  mutable std::mutex mutex_;
  RenderSettings render_;
  std::chrono::microseconds answerAfter_;
  std::chrono::microseconds answerJitter_{0};
  std::mt19937 jitterDraws_;
  double hostAfter_ = -1.0;
  double hostClockAsked_ = 0.0;
  // The host's clock the receive thread follows (stamps and answers by), and the one it
  // has answered everything due on.
  double hostClock_ = 0.0;
  double hostClockAnswered_ = 0.0;
  std::condition_variable hostClockFollowed_;

  std::uint16_t expectedBlockSize_;
  double expectedSampleRate_;
  FaultPlan faults_;
  bool stalled_ = false;
  std::optional<std::uint32_t> stallLeft_;  // requests still to leave unanswered; none: until released

  // Only the receive thread touches these.
  BlockRenderer renderer_;
  HeldReplies held_;
  // Requests waiting for their answer time, in the order they came.
  struct DueRequest {
    unitcodec::AudioRequestDatagram request;
    std::uint32_t address;
    std::uint16_t port;
    std::chrono::steady_clock::time_point due;
    double hostDue;  // on the host's clock; -1: not paced on it
  };
  std::deque<DueRequest> due_;
  UdpSocket socket_;
  // The unit's address on a port of the system's choosing: what a forger sends from.
  UdpSocket forgerSocket_;

  WakeSignal wake_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace simunit
