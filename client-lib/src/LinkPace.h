#pragma once
// How much of a unit's stream its link carries in time. A link slower than the stream
// beyond this host (a switch port, a Wi-Fi hop, the unit's own way back) queues where
// the send queue's bound (SendRoom) never sees it: the replies come later and later,
// until every block is silent. So the replies' delay is watched, and while a queue
// stands on the way, whole unit blocks are shed (neither sent nor asked for), the same
// blocks for every instance on the unit, as a delay-based congestion control does,
// until the replies come in time again.
//
// The delay is the reply's arrival by the kernel's clock less its request's send, so a
// busy machine draining late adds nothing. A standing queue is the least delay over an
// interval above the least over some seconds: a unit or a machine late now and then
// raises single replies, and a stall ends in a burst whose last replies are on time,
// neither of which raises the least of an interval. While a queue stands above its
// target (half the time the latency leaves the way), the way is full and the replies
// come as fast as it carries them: the share of blocks admitted drops to a little less
// than that, so the queue drains, and far less while replies come too late to play or
// are lost on the way (the unit answers in order, so a block passed over was lost).
// Below the target the share grows back by at most a hundredth an interval.
//
// An offline render waits for its replies, so its pace follows the link: nothing is
// shed while one waits (the caller says so), and the share starts again whole after.
#include <array>
#include <chrono>
#include <cstdint>

class LinkPace {
 public:
  using Clock = std::chrono::steady_clock;

  // All under the stream mutex. Whether `block` was decided, and then whether it goes:
  // the unit's first datagram of a block decides, every other one follows it (a block's
  // request may go after the next block's audio).
  bool Decided(std::uint32_t block) const {
    const Decision& decision = decisions_[block % kDecisionsKept];
    return decision.made && decision.block == block;
  }
  bool Admitted(std::uint32_t block) const { return decisions_[block % kDecisionsKept].admitted; }
  // Decides `block`: false when it is shed. While `rendering` nothing is.
  bool Admit(std::uint32_t block, bool rendering);
  // An admitted block's request went out at `at`; its reply plays `latency` unit blocks
  // of `period` later.
  void NoteRequest(std::uint32_t block, Clock::time_point at, Clock::duration period, unsigned latency);
  // A reply to `block` arrived at `arrived`. Only the first of a block counts; one to a
  // block never asked for, or long before the last asked, is ignored.
  void NoteReply(std::uint32_t block, Clock::time_point arrived);

  // The share of blocks admitted (1: all) and the blocks shed so far.
  double Share() const { return share_; }
  std::uint64_t Shed() const { return shed_; }
  // The standing queue the last interval found.
  Clock::duration Queue() const { return queue_; }

 private:
  static constexpr std::size_t kAskedKept = 128;
  static constexpr std::size_t kDecisionsKept = 4;
  static constexpr std::size_t kBaseBuckets = 8;
  static constexpr Clock::duration kBaseBucket = std::chrono::seconds(1);
  static constexpr Clock::duration kShortestInterval = std::chrono::milliseconds(100);
  static constexpr Clock::duration kSmallestTarget = std::chrono::milliseconds(1);
  static constexpr double kDrain = 0.99;
  static constexpr double kDrainFast = 0.9;
  static constexpr double kGrowth = 0.02;
  static constexpr double kProbe = 0.002;
  // The least standing queue that says the way was full, above the clocks' unevenness.
  static constexpr Clock::duration kLeastQueue = std::chrono::microseconds(250);
  // Replies that came at this share of the blocks admitted or more: the way carried them all.
  static constexpr double kCarriesAll = 0.97;
  static constexpr Clock::duration kForgetCeiling = std::chrono::seconds(3);
  static constexpr double kLeast = 0.05;
  // More than this share of an interval's blocks lost on the way: the link drops them.
  static constexpr double kMostLost = 0.25;
  static constexpr std::uint32_t kFewestForLoss = 8;

  void Sample(Clock::duration delay, Clock::time_point arrived);
  void EndInterval();
  Clock::duration Base() const;
  // The share of the stream the replies of the interval came at.
  double Carried() const;
  // The share admitted that keeps the queue of a way that carries carried_ within
  // `budget`.
  double SafeShare(Clock::duration budget) const;

  // The decisions for the last blocks decided.
  struct Decision {
    std::uint32_t block = 0;
    bool made = false;
    bool admitted = true;
  };
  std::array<Decision, kDecisionsKept> decisions_{};
  bool rendering_ = false;
  double share_ = 1.0;
  // What the way carried when last full, and the share that keeps its queue short.
  double carried_ = 1.0;
  double ceiling_ = 1.0;
  // When the way was last found full.
  Clock::time_point lastFull_{};
  double credit_ = 0.0;
  std::uint64_t shed_ = 0;

  // The requests kept by block, to time their replies.
  struct Asked {
    std::uint32_t block = 0;
    bool kept = false;
    Clock::time_point at{};
  };
  std::array<Asked, kAskedKept> asked_{};
  bool askedAny_ = false;
  std::uint32_t lastAsked_ = 0;
  Clock::duration period_{};
  unsigned latency_ = 0;
  bool sampled_ = false;
  std::uint32_t lastSampled_ = 0;

  // The least delay in each of the last seconds, the newest at bucket_.
  std::array<Clock::duration, kBaseBuckets> bases_{};
  std::size_t bucket_ = 0;
  std::size_t bucketsFilled_ = 0;
  Clock::time_point bucketStart_{};

  // The interval under way: its first and last reply, least delay, the blocks answered
  // and those lost.
  bool intervalOpen_ = false;
  Clock::time_point intervalStart_{};
  Clock::time_point intervalLast_{};
  Clock::duration intervalLeast_{};
  std::uint32_t intervalReplies_ = 0;
  std::uint32_t intervalLost_ = 0;
  // Replies that came too late to play.
  std::uint32_t intervalLate_ = 0;
  Clock::duration queue_{};
};
