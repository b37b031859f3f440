#pragma once
// How much of a unit's stream its link carries in time. A link slower than the stream
// beyond this host (a switch port, a Wi-Fi hop, the unit's own way back) queues where
// the send queue's bound (SendRoom) never sees it: the replies come later and later,
// until every block is silent. So the replies' delay is watched, and while a queue
// stands on the way, whole unit blocks are shed (neither sent nor asked for), the same
// blocks for every instance on the unit, as a delay-based congestion control does,
// until the replies come in time again.
//
// The delay is a block's last reply's arrival by the kernel's clock less its request's
// send, so a busy machine draining late adds nothing. A standing queue is the least delay over an
// interval above the least over some seconds: a unit or a machine late now and then
// raises single replies, and a stall ends in a burst whose last replies are on time,
// neither of which raises the least of an interval. A queue that stands all interval
// says the way was full, so the replies came as fast as it carries them. Where it then
// grows (less came than was sent, against the requests' own rate, which a busy machine
// slows as much) or stands above its target (half of what the latency leaves the way),
// the share of blocks admitted drops to a little less than the way carries, in runs
// short enough that what a run adds to the queue stays within the latency; to far less
// at once where blocks already played without their replies and the queue grows beyond
// its target, and to so few that it is back at its target within about an interval where
// it stands past the latency without draining by itself (every reply behind it is too
// late: a host that stalled and caught up on a slow way puts the blocks it missed there
// at once); once drained, straight back to what the way carries. Replies lost where
// a queue stands, two intervals in a row, say a queue somewhere overflows (often before
// its delay shows: a unit's small send buffer), and count as a full way carrying what
// arrived; a way that loses a datagram now and then loses it whatever is sent, and is
// left alone: a cut for lost replies that did not lessen the loss well beyond chance, with
// no queue standing meanwhile (a jittery way, whose least delay of an interval lies above
// the least of seconds by chance, looks full), is undone, and that loss is the way's own
// while it lasts. One that did lessen it shows the loss a queue's: a small buffer (the
// unit's, on a slower way back) overflows on a block's burst of replies before any delay
// shows, so loss is cut from then on, queue seen or not, and the share grows no further
// than the way was found to carry while replies are lost. Likewise a queue grows only by
// more than the least of an interval swings by itself. Below what the way carried the
// share grows back by a fiftieth an interval; beyond it slowly, then faster the longer the
// way is not full, stepping back to it when replies come nearly too late; after three
// seconds without the way full, what it carried is forgotten.
//
// A unit or a host that a busy or slower machine holds up delays the replies much as a
// queue on the way does. But the host's own blocks then come as late, and the replies
// still play: so shedding starts only once the host played blocks without their replies
// (read after the host's count passed them, or never come) while a queue stood, and less
// came than was sent; once shedding, a queue alone goes on judging. The first block played
// without its reply ends the interval at once, and the rate of the few replies in an
// interval so cut short (a held-up unit's, coming slower and slower) is not taken for
// what the way carries. A host asking faster than real time (catching up, or rendering
// without waiting) is not judged at all.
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
  // An admitted block's request for `replies` replies went out at `at`; they play
  // `latency` unit blocks of `period` later.
  void NoteRequest(std::uint32_t block, Clock::time_point at, Clock::duration period, unsigned latency,
                   std::uint32_t replies);
  // A reply to `block` arrived at `arrived`, and was read while the host was at block
  // `counter`. A block's delay is its last reply's (it plays whole only then); one to a
  // block never asked for, or long before the last asked, is ignored.
  void NoteReply(std::uint32_t block, Clock::time_point arrived, std::uint32_t counter);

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
  // The probe grows by kProbe again each time this passes without the way full.
  static constexpr Clock::duration kProbeDoubles = std::chrono::milliseconds(500);
  // The least standing queue that says the way was full, above the clocks' unevenness.
  static constexpr Clock::duration kLeastQueue = std::chrono::microseconds(250);
  // A queue grown by this much in one interval grows on the way, not by a unit's unevenness.
  static constexpr Clock::duration kMuchGrowth = std::chrono::milliseconds(2);
  // Replies that came at this share of the blocks sent or more: the way carried them all.
  static constexpr double kCarriesAll = 0.99;
  // Replies at this much the rate blocks are sent, or more: a queue drains by itself.
  static constexpr double kDrainsItself = 1.05;
  static constexpr Clock::duration kForgetCeiling = std::chrono::seconds(3);
  static constexpr double kLeast = 0.05;
  // More than this share of an interval's blocks short of a reply lost on the way: the
  // way drops them (a full queue somewhere along it).
  static constexpr double kMostShort = 0.01;
  static constexpr std::uint32_t kFewestForLoss = 16;
  // Replies settled after a cut for loss that tell whether it lessened the loss.
  static constexpr std::uint32_t kRepliesToJudgeACut = 400;
  static constexpr int kIntervalsToJudgeACut = 3;
  // The intervals whose loss a cut for loss answers.
  static constexpr std::size_t kLossWindow = 8;
  // Lost after a cut at this share of the loss before it, or less, and below it by this
  // many of its deviations (as a count of replies): the cut was the cure. A way's own loss
  // measured on a few hundred replies comes out anywhere from half to twice itself, but
  // seldom three deviations below.
  static constexpr double kLessenedLoss = 0.6;
  static constexpr double kLossDeviations = 3.0;
  // A way's own loss varies from interval to interval by this much and still is its own.
  static constexpr double kOwnLossSpread = 3.0;
  static constexpr std::uint32_t kSettledBehind = 4;
  // How long a block the host played without its reply lets a queue alone shed blocks.
  static constexpr Clock::duration kHarmRemembered = std::chrono::seconds(3);
  // Requests this much faster than real time over an interval: the host runs ahead.
  static constexpr double kAheadOfRealTime = 1.1;

  void Settle(std::uint32_t answered);
  void Sample(Clock::duration delay, Clock::time_point arrived);
  void EndInterval();
  bool WaysOwnLoss(double lostShare, bool fewReplies, Clock::duration target);
  bool HostAhead() const;
  double AskedSeconds() const;
  Clock::duration Base() const;
  // How long an interval lasts: at least eight periods.
  Clock::duration Interval() const;
  // The share of the stream the way carried over the interval.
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
  // Shedding most blocks until a queue beyond the latency is back at its target.
  bool draining_ = false;
  double credit_ = 0.0;
  std::uint64_t shed_ = 0;

  // The requests kept by block, to time their replies.
  struct Asked {
    std::uint32_t block = 0;
    bool kept = false;
    Clock::time_point at{};
    std::uint32_t expected = 0;
    std::uint32_t received = 0;
    Clock::time_point firstAt{};  // its first reply's arrival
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
  // The requests noted since it opened, the first's and the last's times.
  std::uint32_t intervalAsked_ = 0;
  Clock::time_point intervalFirstAsked_{};
  Clock::time_point intervalLastAsked_{};
  std::uint32_t intervalFirstBlock_ = 0;
  // Replies the blocks settled in the interval asked for, and those lost.
  std::uint32_t intervalExpected_ = 0;
  std::uint32_t intervalLost_ = 0;
  // The blocks settled in the interval, and those short of a reply.
  std::uint32_t intervalSettled_ = 0;
  std::uint32_t intervalShort_ = 0;
  // Whether the last interval had too many blocks short, its standing queue, and whether
  // that had grown.
  bool wasShort_ = false;
  // The replies lost and asked for in each of the last intervals.
  std::array<std::uint32_t, kLossWindow> recentLost_{};
  std::array<std::uint32_t, kLossWindow> recentExpected_{};
  std::size_t recentAt_ = 0;
  // The last cut for lost replies, while it is judged: the share before it, the loss it
  // answered, when it was made, and the replies lost and asked for, and the standing
  // queues summed over the intervals since.
  bool lossCut_ = false;
  double lossCutFrom_ = 1.0;
  double lossCutLost_ = 0.0;
  Clock::time_point lossCutAt_{};
  std::uint32_t lostAfterCut_ = 0;
  std::uint32_t expectedAfterCut_ = 0;
  Clock::duration queueAfterCut_{};
  int intervalsAfterCut_ = 0;
  // Loss a cut lessened is a queue's, and so is what is lost after, until none has been
  // lost for a while.
  bool queueLoss_ = false;
  Clock::time_point queueLossAt_{};
  // The share of replies the way loses whatever is sent, and when it last showed.
  double ownLoss_ = 0.0;
  Clock::time_point ownLossAt_{};
  Clock::duration lastQueue_{};
  // How much the standing queue changes from interval to interval, averaged.
  Clock::duration swing_{};
  bool grewBefore_ = false;
  // Blocks up to this one had their replies counted.
  std::uint32_t settled_ = 0;
  // Replies that came nearly too late to play.
  std::uint32_t intervalLate_ = 0;
  // How long after a block's first reply its last came: the interval's least, and the
  // last interval's that saw one.
  Clock::duration intervalSpread_{};
  bool intervalSpreadSeen_ = false;
  Clock::duration spread_{};
  // When a block last played without its reply, which the host's own count tells: a
  // unit or a host that a busy machine holds up delays the replies as a queue on the way
  // does, but the host's blocks come as much later, and nothing is lost.
  bool harmedAny_ = false;
  Clock::time_point lastHarm_{};
  Clock::duration queue_{};
};
