#pragma once
// For tests: lets a test see that a tick of an instance has started on a thread other
// than its own (the fallback thread's, running or waiting for the instance's state lock).
class Quorvin;

class IdleSchedulerProbe {
 public:
  static bool TickRunningElsewhere(const Quorvin* plugin);
};
