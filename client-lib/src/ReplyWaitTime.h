#pragma once
// The steady time during which some block of the process waited for a reply, overlapping
// waits (instances on several host threads) counted once. A host's pace is judged by its
// own time: the plug-in's waits are taken from the time its cycles took, whichever of its
// instances, on whichever thread, waited. Audio threads only; the lock is held for a few
// instructions and never by a thread that could be held up meanwhile by another lock.
#include <atomic>

class ReplyWaitTime {
 public:
  // A wait begins or ends at `now` (steady seconds).
  void Begin(double now);
  void End(double now);
  // The seconds waited so far, with a wait under way counted up to `now`.
  double Total(double now);

 private:
  class Hold {
   public:
    explicit Hold(std::atomic_flag& flag);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    std::atomic_flag& flag_;
  };

  std::atomic_flag busy_;
  int waiting_ = 0;
  double since_ = 0.0;
  double total_ = 0.0;
};
