/*
 * Plays the streaming side of a unit over UDP: one thread receives datagrams, records them and
 * answers audio requests with rendered audio, errors or deliberate faults. Handle either answers a
 * request at once or queues it in due_ for AnswerDue; both lead to Answer, which gets its
 * decisions from PlanRequest and sends through SendReply and Emit. Other threads change settings
 * and faults under mutex_, while due_, held_ and the renderer are used by the service thread
 * without it. Stop therefore joins that thread before it clears the queues.
 */
#include "sim/UdpStreamingService.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>

#include "codec/DatagramCodec.h"
#include "sim/DatagramText.h"
#include "sim/ReplyShaper.h"
#include "sim/UnitAddress.h"

namespace simunit {
namespace {

// Every UDP datagram fits.
constexpr std::size_t kReceiveBytes = 65536;
// How long the receive thread sleeps at most between looks at the stop flag.
constexpr int kPollMilliseconds = 250;
// Above every ordinary thread; below a real host's audio threads.
constexpr int kRealTimePriority = 10;

}  // namespace

// What one request is to get, decided under the lock in one go.
struct UdpStreamingService::RequestPlan {
  RenderSettings render;
  // Zero here, or in the rate below, turns that check off in Answer.
  std::uint16_t expectedBlockSize = 0;
  double expectedSampleRate = 0;
  // The faults that fired for the request as a whole, other than stalls; each sends one error,
  // before or after the audio.
  std::vector<FaultRule> errorRules;
  std::vector<std::pair<unsigned, std::vector<FaultRule>>> replies;  // channel, the faults that fired for it
};

UdpStreamingService::UdpStreamingService(StreamingConfig config)
    : log_(std::move(config.log)),
      answered_(std::move(config.answered)),
      busyPoll_(config.busyPoll),
      busyPollCore_(config.busyPollCore),
      recorder_(config.recordLimit),
      render_{config.gain, std::move(config.processor), config.delayBlocks, config.noteVoice},
      answerAfter_(config.answerAfter),
      expectedBlockSize_(config.expectedBlockSize),
      expectedSampleRate_(config.expectedSampleRate),
      faults_(config.faultSeed) {}

UdpStreamingService::~UdpStreamingService() { Stop(); }

// Opens two sockets on the same address: the streaming port, and one on a port the system picks,
// from which forged replies are sent. If the second fails the first is closed, so a failed start
// does not keep the streaming port.
bool UdpStreamingService::Start(std::uint32_t address, std::string* why) {
  if (Running()) return true;
  if (!wake_.Valid()) {
    if (why) *why = std::string("cannot create the wake-up descriptor: ") + std::strerror(errno);
    return false;
  }
  if (const int error = socket_.Bind(address, kStreamingPort)) {
    if (why)
      *why = "cannot bind " + FormatIPv4(address) + ":" + std::to_string(kStreamingPort) + ": " + std::strerror(error);
    return false;
  }
  if (const int error = forgerSocket_.Bind(address, 0)) {
    socket_.Close();
    if (why) *why = "cannot bind " + FormatIPv4(address) + ":0: " + std::strerror(error);
    return false;
  }
  // Cleared before the thread starts, since its loop tests the flag first and would end at once
  // after an earlier Stop.
  stopping_ = false;
  wake_.Reset();
  thread_ = std::thread([this] { busyPoll_ ? RunBusy() : Run(); });
  return true;
}

// Requests still waiting in due_ and replies still in held_ are discarded unsent. The sockets are
// closed only after the join, as the thread uses them without a lock.
void UdpStreamingService::Stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  wake_.Raise();
  thread_.join();
  socket_.Close();
  forgerSocket_.Close();
  held_.Clear();
  due_.clear();
  // Releases callers blocked in AdvanceHostClock, whose wait also ends when the service no longer
  // runs.
  std::lock_guard lock(mutex_);
  hostClockFollowed_.notify_all();
}

// Applies from the next request planned, because PlanRequest copies render_ under the same lock. A
// request already waiting in due_ gets the new gain too, as it is planned only when answered.
void UdpStreamingService::SetGain(float gain) {
  std::lock_guard lock(mutex_);
  render_.gain = gain;
}

void UdpStreamingService::SetProcessor(AudioProcessor processor) {
  std::lock_guard lock(mutex_);
  render_.processor = std::move(processor);
}

void UdpStreamingService::SetDelay(std::uint32_t blocks) {
  std::lock_guard lock(mutex_);
  render_.delayBlocks = blocks;
}

// Read when a request arrives, so requests already queued keep their old due time.
void UdpStreamingService::SetAnswerAfter(std::chrono::microseconds after) {
  std::lock_guard lock(mutex_);
  answerAfter_ = after;
}

// Adds a random delay from 0 up to and including jitter to each later request. Seeding here lets a
// run repeat the same draws.
void UdpStreamingService::SetAnswerJitter(std::chrono::microseconds jitter, std::uint32_t seed) {
  std::lock_guard lock(mutex_);
  answerJitter_ = jitter;
  jitterDraws_.seed(seed);
}

// The delay is in the same unit as the clock given to AdvanceHostClock. A negative value turns
// this pacing off for later requests.
void UdpStreamingService::PaceAnswersOnHostClock(double after) {
  std::lock_guard lock(mutex_);
  hostAfter_ = after;
}

// Blocks until the service thread has moved to this clock and sent the answers that became due. A
// clock no later than the last one followed returns at once. False means a time-out; a service
// that is not running also ends the wait, with true.
bool UdpStreamingService::AdvanceHostClock(double clock, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  hostClockAsked_ = clock;
  // Run may be asleep in poll, and without this would notice the new clock only when its time-out
  // ends.
  wake_.Raise();
  return hostClockFollowed_.wait_for(lock, timeout, [&] { return hostClockAnswered_ >= clock || !Running(); });
}

// Works in steps with the lock released between them, because HandleQueued and AnswerDue take
// mutex_ themselves. With the clock at 1.0 and a delay of 0.5, a request handled here is due at
// 1.5; moving the clock to 1.5 then answers it in the same call.
void UdpStreamingService::FollowHostClock(std::vector<std::uint8_t>& buffer) {
  double asked = 0.0;
  {
    std::lock_guard lock(mutex_);
    if (hostClockAsked_ <= hostClockAnswered_) return;
    asked = hostClockAsked_;
  }
  // What the host sent before it moved its clock came while the clock stood where it was.
  HandleQueued(buffer);
  {
    std::lock_guard lock(mutex_);
    hostClock_ = asked;
  }
  AnswerDue();
  std::lock_guard lock(mutex_);
  // Published only after AnswerDue, so that a caller returning from AdvanceHostClock does not run
  // ahead of the answers.
  hostClockAnswered_ = asked;
  hostClockFollowed_.notify_all();
}

void UdpStreamingService::SetExpectedFormat(std::uint16_t blockSize, double sampleRate) {
  std::lock_guard lock(mutex_);
  expectedBlockSize_ = blockSize;
  expectedSampleRate_ = sampleRate;
}

void UdpStreamingService::AddFault(const FaultRule& rule) {
  std::lock_guard lock(mutex_);
  faults_.Add(rule);
}

void UdpStreamingService::ClearFaults() {
  std::lock_guard lock(mutex_);
  faults_.Clear();
}

// An empty stallLeft_ means no limit: requests stay unanswered until Release. This also replaces a
// counted stall set off by a fault rule.
void UdpStreamingService::Stall() {
  std::lock_guard lock(mutex_);
  stalled_ = true;
  stallLeft_.reset();
}

void UdpStreamingService::Release() {
  std::lock_guard lock(mutex_);
  stalled_ = false;
  stallLeft_.reset();
}

void UdpStreamingService::Run() {
  // A unit is a machine of its own: its answers keep their time however busy the host's
  // machine is, or a test would judge the plug-in by a unit late beyond its latency. Where
  // the system allows it (root, or a real-time limit), this thread runs at a real-time
  // priority; elsewhere as it is. It sleeps between datagrams, so it takes no core.
  sched_param realTime{};
  realTime.sched_priority = kRealTimePriority;
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &realTime);
  std::vector<std::uint8_t> buffer(kReceiveBytes);
  int wait = kPollMilliseconds;
  while (!stopping_) {
    pollfd waits[2] = {{socket_.Fd(), POLLIN, 0}, {wake_.Fd(), POLLIN, 0}};
    if (::poll(waits, 2, wait) < 0 && errno != EINTR) {
      Log(std::string("poll failed: ") + std::strerror(errno));
      break;
    }
    // A raised wake-up that is no stop asks for the host's clock to move on.
    if ((waits[1].revents & POLLIN) != 0 && !stopping_) wake_.Reset();
    HandleQueued(buffer);
    FollowHostClock(buffer);
    wait = kPollMilliseconds;
    if (const auto next = AnswerDue()) {
      // Rounded up, so that the answer is never early.
      const auto until = std::chrono::ceil<std::chrono::milliseconds>(*next).count();
      // With 3.2 ms left the wait is 4 ms; with 900 ms left it is 250. The minimum is taken in 64
      // bits, so the cast to int cannot overflow.
      wait = static_cast<int>(std::min<std::int64_t>(until, kPollMilliseconds));
    }
  }
}

// Trades a whole core for quick reactions: the loop spins and never sleeps. A core number outside
// the range a cpu_set_t can hold, such as a negative one, means no pinning, and a failed pinning
// is logged but does not stop the service.
void UdpStreamingService::RunBusy() {
  if (busyPollCore_ >= 0 && busyPollCore_ < CPU_SETSIZE) {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    CPU_SET(static_cast<unsigned>(busyPollCore_), &cores);
    if (const int error = pthread_setaffinity_np(pthread_self(), sizeof cores, &cores))
      Log("cannot keep to core " + std::to_string(busyPollCore_) + ": " + std::strerror(error));
  }
  std::vector<std::uint8_t> buffer(kReceiveBytes);
  // Looking with a zero time-out does not lock the socket's queue, as a receive does,
  // so the spinning does not hold up the senders filling it.
  pollfd look{socket_.Fd(), POLLIN, 0};
  while (!stopping_) {
    if (::poll(&look, 1, 0) > 0)
      HandleQueued(buffer);
    else
      __builtin_ia32_pause();
    if (!due_.empty()) AnswerDue();
    // Checked every round, so this loop needs no look at wake_; a new host clock shows up here and
    // a stop shows up in stopping_.
    FollowHostClock(buffer);
  }
}

void UdpStreamingService::HandleQueued(std::vector<std::uint8_t>& buffer) {
  // A flood of datagrams must not hold off a stop, nor the answers that fall due meanwhile:
  // a unit keeps its time however fast a host sends.
  while (!stopping_) {
    const auto datagram = socket_.ReceiveNow(buffer);
    if (!datagram) break;
    // An exception leaving the thread's function would end the whole process, so a datagram that
    // throws is reported and the next one is taken.
    try {
      Handle(std::span(buffer.data(), datagram->size), *datagram);
    } catch (const std::exception& e) {
      const std::string line =
          std::string("datagram from ") + FormatIPv4(datagram->address) + " not handled: " + e.what();
      if (log_)
        Log(line);
      else
        std::fprintf(stderr, "simulated unit: %s\n", line.c_str());
    }
    if (!due_.empty()) AnswerDue();
  }
}

// Feeds MIDI and audio to the renderer as they arrive, so a later request is rendered from what
// came before it. Every decoded datagram is recorded, but only one carrying a request goes
// further.
void UdpStreamingService::Handle(std::span<const std::uint8_t> bytes, const UdpSocket::Datagram& from) {
  const std::uint32_t address = from.address;
  const std::uint16_t port = from.port;
  ReceivedDatagram datagram = DecodeReceived(bytes, FormatIPv4(address), port);
  datagram.arrived = from.arrived;
  if (log_) Log("recv " + DescribeDatagram(datagram));
  if (datagram.midi) renderer_.TakeMidi(*datagram.midi);
  if (datagram.audio) renderer_.TakeAudio(*datagram.audio);
  // Copied out now, because the datagram is moved into the recorder on the next line.
  const std::optional<unitcodec::AudioRequestDatagram> request = datagram.request;
  recorder_.Record(std::move(datagram));
  if (!request) return;
  std::chrono::microseconds after{0};
  // Negative marks an answer that does not depend on the host's clock.
  double hostDue = -1.0;
  {
    std::lock_guard lock(mutex_);
    after = answerAfter_;
    // With an answer delay of 500 and a jitter of 200, the sum lies between 500 and 700
    // microseconds.
    if (answerJitter_.count() > 0) {
      after += std::chrono::microseconds(
          std::uniform_int_distribution<std::int64_t>(0, answerJitter_.count())(jitterDraws_));
    }
    if (hostAfter_ >= 0.0) hostDue = hostClock_ + hostAfter_;
  }
  // A request without any delay still joins a queue that is not empty, so it cannot overtake an
  // earlier one.
  if (after.count() > 0 || hostDue >= 0.0 || !due_.empty()) {
    due_.push_back({*request, address, port, std::chrono::steady_clock::now() + after, hostDue});
    return;
  }
  Answer(*request, address, port);
}

// Looks only at the front, so answers leave in arrival order: if the first is due at 700
// microseconds and the second at 510, the second waits for the first. Returns the time left for
// the front entry, or nullopt when no timer is needed.
std::optional<std::chrono::steady_clock::duration> UdpStreamingService::AnswerDue() {
  while (!due_.empty() && !stopping_) {
    const auto now = std::chrono::steady_clock::now();
    if (due_.front().due > now) return due_.front().due - now;
    // Such an answer has to be due on both clocks: the real delay has passed above, and the host's
    // clock must have reached hostDue here.
    if (due_.front().hostDue >= 0.0) {
      std::lock_guard lock(mutex_);
      // Answered when the host's clock moves on.
      if (due_.front().hostDue > hostClock_) return std::nullopt;
    }
    const DueRequest next = std::move(due_.front());
    due_.pop_front();
    Answer(next.request, next.address, next.port);
  }
  return std::nullopt;
}

// Fires the request's fault rules and copies the settings under one lock, so a change from another
// thread cannot fall between two channels of one request. Gives nullopt when the request is to
// stay unanswered.
std::optional<UdpStreamingService::RequestPlan> UdpStreamingService::PlanRequest(
    const unitcodec::AudioRequestDatagram& request) {
  const std::uint32_t sequence = request.head.sequence;
  std::lock_guard lock(mutex_);
  RequestPlan plan;
  for (const FaultRule& rule : faults_.Fire(FaultScope::Request, sequence, 0)) {
    if (rule.kind == FaultKind::Stall) {
      stalled_ = true;
      // An amount of 0 or less stalls without a limit.
      stallLeft_ =
          rule.amount > 0 ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(rule.amount)) : std::nullopt;
    } else {
      plan.errorRules.push_back(rule);
    }
  }
  if (stalled_) {
    // The request that set off the stall counts as well: with an amount of 3 fired at sequence 10,
    // requests 10, 11 and 12 go unanswered, the last of them lifts the stall, and 13 is answered.
    if (stallLeft_ && --*stallLeft_ == 0) {
      stalled_ = false;
      stallLeft_.reset();
    }
    return std::nullopt;
  }
  plan.render = render_;
  plan.expectedBlockSize = expectedBlockSize_;
  plan.expectedSampleRate = expectedSampleRate_;
  // A stalled request has returned by now, so it uses up no reply faults. Channels at or above
  // kChannelCount get no reply.
  for (unsigned channel : request.Channels())
    if (channel < kChannelCount) plan.replies.emplace_back(channel, faults_.Fire(FaultScope::Reply, sequence, channel));
  return plan;
}

// Sends in a fixed order: errors marked to go before the audio, the replies by channel, held
// replies now due, a format error, then the remaining errors. A stalled request is only counted
// and logged, and releases no held replies.
void UdpStreamingService::Answer(const unitcodec::AudioRequestDatagram& request, std::uint32_t address,
                                 std::uint16_t port) {
  const std::uint32_t sequence = request.head.sequence;
  std::optional<RequestPlan> plan = PlanRequest(request);
  if (!plan) {
    recorder_.Count(&UnitCounters::unanswered);
    if (log_) Log("stalled: AREQ seq " + std::to_string(sequence) + " left unanswered");
    return;
  }

  renderer_.BeginRequest(sequence);
  for (const FaultRule& rule : plan->errorRules)
    if (rule.errorBeforeAudio) SendError(request, rule.amount, address, port);
  // A unit running at another block size or rate cannot process the block: it answers
  // with the error alone.
  std::int32_t mismatch = 0;
  // Each check sets its own bit, so the error code is 1 for the block size, 2 for the rate and 3
  // for both. Expecting 256 frames and getting 128 at the right rate gives 1.
  if (plan->expectedBlockSize != 0 && plan->expectedBlockSize != request.frames) mismatch |= 1;
  if (plan->expectedSampleRate != 0 && plan->expectedSampleRate != request.head.time.sampleRate) mismatch |= 2;
  if (mismatch == 0) {
    for (const auto& [channel, rules] : plan->replies)
      SendReply(renderer_.Render(request, channel, plan->render), rules, sequence, address, port);
  }
  // Runs even when the format did not match, so replies delayed from earlier requests still go out
  // on time.
  for (const OutgoingDatagram& due : held_.TakeDue(sequence)) EmitReply(due);
  if (mismatch != 0) SendError(request, mismatch, address, port);
  for (const FaultRule& rule : plan->errorRules)
    if (!rule.errorBeforeAudio) SendError(request, rule.amount, address, port);

  // Comes after the sends, and also covers requests that got only an error or whose replies were
  // dropped or held back.
  recorder_.NoteAnswered(sequence);
  if (answered_) answered_(request);
}

// Junk and a forged datagram go out ahead of the reply, even when the reply itself is then
// dropped.
void UdpStreamingService::SendReply(const unitcodec::AudioDatagram& reply, const std::vector<FaultRule>& rules,
                                    std::uint32_t requestSequence, std::uint32_t address, std::uint16_t port) {
  ShapedReply shaped = ShapeReply(reply, rules);
  if (shaped.junkFirst) Emit(OutgoingDatagram{unitcodec::Bytes{'Q'}, address, port}, &UnitCounters::junkSent);
  if (shaped.forgedFirst) {
    // Leaves by the other socket, so it carries the unit's address but a different source port. It
    // does not pass through Emit and so does its own counting.
    if (forgerSocket_.SendTo(*shaped.forgedFirst, address, port) == 0) {
      recorder_.Count(&UnitCounters::forgedSent);
    } else {
      recorder_.Count(&UnitCounters::sendFailures);
    }
  }
  if (shaped.drop) {
    recorder_.Count(&UnitCounters::dropped);
    return;
  }
  OutgoingDatagram outgoing{std::move(shaped.bytes), address, port};
  // Counts only the extra copies: three copies add 2 here.
  if (shaped.copies > 1) recorder_.Count(&UnitCounters::duplicated, shaped.copies - 1);
  for (unsigned copy = 0; copy < shaped.copies; ++copy) {
    if (shaped.delayBlocks) {
      // A reply to sequence 10 delayed by 2 is held until request 12 is answered. When a delay and
      // a reorder are both set, the delay wins.
      held_.HoldUntilRequest(requestSequence + *shaped.delayBlocks, outgoing);
      recorder_.Count(&UnitCounters::delayed);
    } else if (shaped.reorder) {
      // With channels 0 and 1 requested and channel 0 reordered, the reply for 1 goes out first
      // and EmitReply sends 0 right behind it.
      held_.HoldForNextReply(outgoing);
      recorder_.Count(&UnitCounters::reordered);
    } else {
      EmitReply(outgoing);
    }
  }
}

// A reply goes out, then whatever waited to follow it.
void UdpStreamingService::EmitReply(const OutgoingDatagram& datagram) {
  Emit(datagram, &UnitCounters::audioSent);
  // Uses Emit rather than EmitReply, so a released reply does not itself release others.
  for (const OutgoingDatagram& held : held_.TakeAfterReply()) Emit(held, &UnitCounters::audioSent);
}

void UdpStreamingService::SendError(const unitcodec::AudioRequestDatagram& request, std::int32_t code,
                                    std::uint32_t address, std::uint16_t port) {
  unitcodec::ErrorDatagram error;
  // The time and sequence are taken from the request, so the receiver can tell which one failed.
  error.head.time = request.head.time;
  error.head.sequence = request.head.sequence;
  error.code = code;
  Emit(OutgoingDatagram{unitcodec::EncodeError(error), address, port}, &UnitCounters::errorsSent);
}

// The caller names the counter to raise, and it rises only when the send worked; a failure counts
// in sendFailures instead.
void UdpStreamingService::Emit(const OutgoingDatagram& datagram, std::uint64_t UnitCounters::*counter) {
  if (const int error = socket_.SendTo(datagram.bytes, datagram.address, datagram.port)) {
    recorder_.Count(&UnitCounters::sendFailures);
    // Only the encoded bytes are at hand here, so the sequence is decoded from them again. A reply
    // that does not decode, for instance after a fault changed it, is not noted.
    if (counter == &UnitCounters::audioSent) {
      if (const auto reply = unitcodec::DecodeAudio(datagram.bytes)) recorder_.NoteUnsent(reply->head.sequence);
    }
    if (log_)
      Log("send to " + FormatIPv4(datagram.address) + ":" + std::to_string(datagram.port) + " failed (" +
          std::to_string(datagram.bytes.size()) + " bytes): " + std::strerror(error));
    return;
  }
  recorder_.Count(counter);
  if (log_)
    Log("send " + DescribeDatagram(DecodeReceived(datagram.bytes, FormatIPv4(datagram.address), datagram.port)));
}

// Called without mutex_ held, so the log callback can use setters such as SetGain without locking
// itself out.
void UdpStreamingService::Log(const std::string& line) const {
  if (log_) log_(line);
}

}  // namespace simunit
