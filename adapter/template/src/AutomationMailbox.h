#pragma once
// Automation and edit gestures a hosted plug-in reports from the audio thread, held for the
// main thread. The audio side is wait-free: atomic stores into one slot per parameter, all
// allocated when the process is made; the main thread takes them at its next idle. A slot
// keeps the latest value (the host records the value the plug-in ended on, not every step
// between two idles) and counts the begins and ends not yet taken. A parameter past the
// slots is dropped and counted.
#include <atomic>
#include <cstdint>
#include <memory>

class AutomationMailbox {
 public:
  // What one parameter reported since the last take, to be handed on in this order:
  // `begins` touches, the value when there is one, `ends` releases.
  struct Reports {
    int parameter = 0;
    int begins = 0;
    bool hasValue = false;
    std::int32_t value = 0;
    int ends = 0;
  };

  explicit AutomationMailbox(int parameters);
  AutomationMailbox(const AutomationMailbox&) = delete;
  AutomationMailbox& operator=(const AutomationMailbox&) = delete;

  // Any thread; never waits or allocates.
  void PostValue(int parameter, std::int32_t controlValue);
  void PostGesture(int parameter, bool begin);

  // Main thread: calls `deliver(const Reports&)` for every parameter with reports.
  template <class Deliver>
  void Take(Deliver&& deliver) {
    if (!pending_.exchange(false, std::memory_order_acq_rel)) return;
    for (int i = 0; i < count_; ++i) {
      Reports reports;
      if (TakeSlot(i, &reports)) deliver(static_cast<const Reports&>(reports));
    }
  }

  // Reports for parameters the mailbox has no slot for.
  std::int64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  struct Slot {
    // Bit 32 marks a value not yet taken; the low 32 bits are the control value.
    std::atomic<std::uint64_t> value{0};
    std::atomic<int> begins{0};
    std::atomic<int> ends{0};
  };

  bool Accepts(int parameter);
  bool TakeSlot(int parameter, Reports* reports);

  std::unique_ptr<Slot[]> slots_;
  int count_;
  std::atomic<bool> pending_{false};
  std::atomic<std::int64_t> dropped_{0};
};
