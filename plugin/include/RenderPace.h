#pragma once
// Whether, and until when, a block may wait for the unit's reply it plays. An export runs
// faster than real time, faster than any unit answers: there a block waits for its reply,
// or it plays silence. A host playing in real time must never wait, whatever it answers
// and however its calls come. A host saying it renders offline always may; any other
// answer (hosts say 0 or even 2 while they export) is judged by the plug-in's steady
// clock against the host's cycles, never by the host's clock, which some hosts do not give
// and others give fresh on every query.
//
// The pace is the host's, not an instance's: it is fed once per cycle of the host (the
// shared block counter's step), whichever instance begins it, and the time the plug-in's
// waits took, on any thread, is the plug-in's, not the host's (QuorvinClient::WaitedSeconds).
//
// The lead is the audio the host processed beyond the time gone by. A real-time host is
// never ahead of its schedule by more than what it has shown it processes at once (its
// reach: a burst of cycles, a device period as several calls), so a lead beyond twice that
// by a cycle is a render, whatever the calls in between look like, and only real time
// passing pays it back. A stall is owed, however long, while the host catches it up; a
// host that keeps sleeping without catching up dropped it. A gap that ends with the
// transport somewhere else is a pause: nothing owed, nothing known of the host.
// Until the host first sleeps after a start its schedule is unknown: a first call a busy
// machine woke late leaves a lead the host never had, which its first sleep shows (on trial
// until it sleeps again, blocks that waited in its catch-up or not); where the machine broke
// that catch-up up, the host then keeps waking ahead by the same lead. A render a busy machine held up wakes off any
// schedule, behind, or still ahead after it waited: it renders on until its lead is back, or until it sleeps on neither
// catching up nor gaining, as a host in real time does. Cycles run with the transport standing owe nothing once it
// moves. One thread at a time (HostPace serialises it).
#include <cmath>
#include <limits>

#include "vst/vst24.h"

class RenderPace {
 public:
  static constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();
  // The most a real-time host processes ahead of its schedule (32 cycles of 256 frames at
  // 48 kHz are 0.17 s), and the latest a first call comes: a lead beyond twice it is a
  // render, whatever the host showed.
  static constexpr double kReachLimit = 0.25;
  static constexpr double kLatestStart = 0.06;
  // A lead must pass the reach by a cycle of the host's, or by this where that is less.
  static constexpr double kMargin = 0.001;
  // A busy machine wakes a sleeping host this late, or a cycle where that is more: a host
  // that wakes within it is on its schedule.
  static constexpr double kLateWake = 0.010;
  // A shown reach is believed up to this share over it: a busy machine slows some bursts
  // more than others.
  static constexpr double kReachShare = 2.0;
  // A reach is forgotten this long after the host last showed it: what it showed since is
  // its reach from then.
  static constexpr double kReachMemory = 4.0;
  // A host idle between two cycles for this share of a cycle's audio or more, the
  // plug-in's waits left out, slept.
  static constexpr double kSleepShare = 0.9;
  // A host that wakes this many times in a row ahead by the same lead (within a late
  // wake), at most a late start's, sleeps on a schedule that far ahead.
  static constexpr int kSteadyWakes = 3;
  // A host owing what a stall missed and sleeping without catching any of it up over this
  // long dropped it.
  static constexpr double kDebtWindow = 0.5;
  // A gap longer than a cycle by this much that ends with the transport somewhere else
  // is a pause.
  static constexpr double kPauseGap = 0.02;

  // The plug-in's steady clock, in seconds.
  static double Now();

  // A cycle of the host begins at `now` (steady seconds) with `audio` seconds, its
  // transport at `position` samples at `rate` (kUnknown where not given), the process's
  // waits `waited` seconds so far.
  void observe(double now, double audio, double position, double rate, double waited);
  // The cycle under way may wait for a reply.
  bool rendering() const { return rendering_; }
  // Until when (steady seconds) the cycle under way may wait by the host's pace.
  double waitUntil() const { return waitUntil_; }

 private:
  void restart(double now);
  // Follows the lead over the time since the last cycle; true when that was a pause.
  bool pausedBefore(double elapsed, double position, double rate);
  void sleptAfter(double own, double now);
  void forgiveStalledDebt(double own, double now);
  bool wokeOnAnAheadSchedule();
  double threshold() const;
  double lateWake() const;

  bool started_ = false;
  double last_ = 0.0;       // when the last cycle began
  double lastAudio_ = 0.0;  // the seconds of audio it carried
  double lastWaited_ = 0.0;
  double lastPosition_ = kUnknown;
  bool transportStood_ = false;  // the last cycle's transport did not move
  double margin_ = kMargin;
  double lead_ = 0.0;  // negative: owed
  // Whether the host slept since the start, and whether it slept again after that (until
  // then the reach its first sleep showed is on trial).
  bool sleptOnce_ = false;
  bool scheduleKnown_ = false;
  double rebased_ = 0.0;  // the lead the first sleep took for a late start
  // The lead it last woke ahead by, and how many wakes in a row came there.
  double steadyLead_ = 0.0;
  int steadyWakes_ = 0;
  // The current excursion above the margin: its highest lead with the plug-in's waits
  // in it given back (they take from the lead, not the host), and those waits.
  double peak_ = 0.0;
  double excursionWaited_ = 0.0;
  double reach_ = 0.0;
  double reachShown_ = 0.0;
  double shownSince_ = 0.0;  // the most it showed since then, its reach once that is forgotten
  // Owing: when and at what lead the host last slept with the debt checked.
  double debtCheckedAt_ = kUnknown;
  double debtCheckedLead_ = 0.0;
  bool rendering_ = false;
  // A render a busy machine held up: it renders on until its lead is back, or until it
  // sleeps on for a while neither catching up nor gaining.
  bool heldRender_ = false;
  double waitUntil_ = 0.0;
};
