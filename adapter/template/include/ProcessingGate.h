#pragma once
// Keeps a plug-in's processing and the changes of its processing state (load, unload,
// sample rate, block size, suspend and resume, programs, state) apart without the audio
// thread ever waiting. A block starts only while no change is in progress; a change starts
// once the block in progress has ended. A block that finds a change in progress is not
// processed. Each side announces itself, then looks at the other (sequentially consistent,
// so at least one of them sees the other): the audio thread pays one exchange per block.
#include <atomic>
#include <thread>

#include "VCriticalSectionLite.h"

class ProcessingGate {
 public:
  ProcessingGate() = default;
  ProcessingGate(const ProcessingGate&) = delete;
  ProcessingGate& operator=(const ProcessingGate&) = delete;

  // Audio thread: one attempt that never waits.
  bool TryEnterBlock() {
    inBlock_.store(true, std::memory_order_seq_cst);
    if (changes_.load(std::memory_order_seq_cst) != 0) {
      inBlock_.store(false, std::memory_order_release);
      return false;
    }
    blockThread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return true;
  }
  void LeaveBlock() {
    blockThread_.store(std::thread::id(), std::memory_order_relaxed);
    inBlock_.store(false, std::memory_order_release);
  }

  // A block for the length of a scope, left however the scope ends: a host that cancels its
  // audio thread anywhere inside must not leave the gate shut behind a dead thread.
  class Block {
   public:
    explicit Block(ProcessingGate& gate) : gate_(gate), entered_(gate.TryEnterBlock()) {}
    ~Block() {
      if (entered_) gate_.LeaveBlock();
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    bool Entered() const { return entered_; }

   private:
    ProcessingGate& gate_;
    const bool entered_;
  };

  // True on the thread of the block in progress. Reads no thread-local storage: audio threads
  // ask it.
  bool OnBlockThread() const;

  // Any thread. Changes exclude one another and nest on one thread; a change made from
  // inside a block on the block's own thread (a plug-in calling its host back) goes ahead.
  void Close();
  void Open();

  // A change for the length of a scope.
  class Closed {
   public:
    explicit Closed(ProcessingGate& gate) : gate_(gate) { gate_.Close(); }
    ~Closed() { gate_.Open(); }
    Closed(const Closed&) = delete;
    Closed& operator=(const Closed&) = delete;

   private:
    ProcessingGate& gate_;
  };

 private:
  friend struct ProcessingGateProbe;

  std::atomic<bool> inBlock_{false};
  // Changes begun and not yet ended.
  std::atomic<int> changes_{0};
  std::atomic<std::thread::id> blockThread_{};
  VCriticalSectionLite changeLock_;
};
