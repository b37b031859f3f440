#pragma once
// Whether, and until when, a block may wait for the unit's reply it plays. An export runs
// faster than real time, faster than any unit answers: there a block waits for its reply,
// or it plays silence. A host playing in real time must never wait, whatever it answers
// and however its calls come. The host may say which it is (process level offline or
// real time); otherwise only the plug-in's own steady clock tells, never the host's
// clock, which some hosts do not give and others give fresh on every query.
//
// The lead is the audio the host processed beyond the time gone by. Time a host spent
// behind (a stall, a busy machine) is owed, and its catch-up pays it first, so a host
// catching up is never ahead; a gap longer than kLongestStall is a pause, after which
// nothing is owed, and so is a debt kept longer than kDebtKept.
// What a host shows while it keeps real time (a burst of calls, a device period processed
// as several small calls) comes back down: that reach is remembered for a while, and only
// a lead past twice it by a whole cycle, with the calls coming back to back, makes a
// render (an on-time call after a late one does not). A render may wait while its lead
// lasts and one cycle more, so that a unit answering at the end of its latency still
// plays: it falls behind real time by at most a cycle, which only a render can. It lasts
// until the host itself (the plug-in's waits given back) is back within a cycle of real
// time, which then counts as real time (a first call a busy machine woke late leaves a lead
// the host never had), or spends real time on its calls by its own time, and then loses
// the lead it left. A host more than a cycle behind after the plug-in waited for it has
// fallen behind, not come back (a render a busy machine held up after a wait spent its
// lead); one held up just enough to land within the cycle looks as a real-time host does
// after a burst, and is taken for one.
// Audio thread only.
#include <cstdint>

#include "vst/vst24.h"

class RenderPace {
 public:
  // A gap between two calls longer than this is a pause, not a stall a host catches up.
  static constexpr double kLongestStall = 1.0;
  // A host still behind this long after it fell behind owes nothing.
  static constexpr double kDebtKept = 5.0;
  // A busy machine slows some bursts more than others: a lead counts as beyond the reach
  // only past this share of it.
  static constexpr double kReachShare = 2.0;
  // This many calls in a row, each taking this share of its audio's time or more by the
  // host's own time, end a render.
  static constexpr int kRealTimeSteps = 4;
  static constexpr double kRealTimeStep = 0.75;
  // A reach is forgotten this long after the host last showed it.
  static constexpr double kReachMemory = 4.0;
  // The own-time window over which a host no faster than kRealTimePace plays in real time.
  static constexpr double kPaceWindow = 0.5;
  static constexpr double kRealTimePace = 1.25;
  // A lead must pass the reach by a whole cycle of the host's, or by this where that is
  // less: a cycle split into several calls (at a loop's wrap, an automation event), a call
  // that comes early after one that came late. A lead this small is back at real time.
  static constexpr double kMargin = 0.001;

  // The plug-in's steady clock, in seconds.
  static double Now();

  // A call of `frames` frames at `rate` begins at `now`, the host answering `processLevel`,
  // its cycles of `cycleFrames`.
  void observe(VstInt32 processLevel, double now, VstInt32 frames, double rate, int cycleFrames);
  // This call may wait for a reply it asked for.
  bool offline() const;
  // Until when this call may wait by the host's pace (steady seconds); with the host saying
  // it renders offline, without limit.
  double waitUntil() const;
  // The plug-in waited `seconds` for replies in this call.
  void noteWaited(double seconds) { waited_ += seconds; }

 private:
  void noteReach(double peak, double now);
  void backAtRealTime();

  bool started_ = false;
  bool saidOffline_ = false;
  bool saidRealtime_ = false;
  bool rendering_ = false;
  int realTimeSteps_ = 0;
  double last_ = 0.0;         // when the last call began
  double lastAudio_ = 0.0;    // the seconds of audio it carried
  double lead_ = 0.0;         // negative: owed
  double owingSince_ = -1.0;  // when the host fell behind; negative: it is not
  double margin_ = 0.0;
  // The current excursion above real time: its highest lead, the plug-in's waits added
  // back (they take from the lead, not the host), and those waits.
  double peak_ = 0.0;
  double excursionWaited_ = 0.0;
  double burstAudio_ = 0.0;  // the audio of the calls of a burst so far
  double waited_ = 0.0;      // since the last call began
  double reach_ = 0.0;
  double reachShown_ = 0.0;
  // The own-time window: the host's time (waits left out) and the audio in it.
  double ownTime_ = 0.0;
  double ownAudio_ = 0.0;
  double lowestLead_ = 0.0;
};
