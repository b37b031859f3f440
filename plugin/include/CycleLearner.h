#pragma once
// What the host processes per cycle, learnt once for the module rather than per instance:
// every instance told the same block size, by a host that answered the same to
// audioMasterGetBlockSize, follows one learner. The host's cycle is the same for all of
// them, while the calls of one instance may be split (an automation event): the cycle is
// the largest that any of them sees, and the size they all change to, at the same block.
//
// The unit block starts as the host's answer when that is a sensible size below the one
// told (Qtractor tells 1024 and answers the 256 it processes), else as the size told; an
// instance that has seen kCyclesToLearn whole cycles of one smaller size in a row makes
// it the unit block; one that has seen as many cycles in a row that a smaller unit block
// cannot hold gives it up for the size told, for good.
//
// Threads: instances attach and detach on the GUI side (a table under a mutex); the audio
// threads read and offer through atomics only and never wait.
#include <atomic>
#include <cstdint>

class CycleLearner {
 public:
  // Below this a host's answer is no cycle a stream can carry (a datagram and a request
  // for every few frames).
  static constexpr int kSmallestGuess = 16;

  // The unit block, and the block from which it holds: an instance takes it for blocks
  // it begins once it has joined block `after` or a later one, so that all instances
  // change at the start of the same block.
  struct UnitBlock {
    int frames = 0;
    std::uint32_t after = 0;
    bool settled = false;  // the size told, for good
  };

  // The first guess of the unit block from the host's answer to audioMasterGetBlockSize
  // for blocks told as `announced`; 0 when the answer is no better than the size told.
  static int GuessOf(int announced, std::int64_t answered);

  // GUI side. The learner of the module for blocks told as `announced` with the first
  // guess `guess` (0: none), shared with every attached instance of the same pair; null
  // when the table is full (the instance then keeps the size told).
  static CycleLearner* Attach(int announced, int guess);
  static void Detach(CycleLearner* learner);

  int announced() const { return announced_.load(std::memory_order_relaxed); }
  int guess() const { return guess_.load(std::memory_order_relaxed); }

  // Audio threads.
  UnitBlock unitBlock() const { return Unpack(unitBlock_.load(std::memory_order_acquire)); }
  // A call of `frames`, shorter than the size told: the largest such call seen so far.
  int offerLargest(int frames);
  // `frames`, the largest call, made no whole cycle for long (a single longer call): the
  // largest is to be found again.
  void forgetLargest(int frames);
  // `frames`, the largest call, made whole cycles in a row for an instance that has
  // joined block `joined`: the unit block from there on, unless one is set already.
  bool learn(int frames, std::uint32_t joined);
  // Cycles in a row that the unit block cannot hold, for an instance that has joined
  // block `joined`: the size told from there on, for good.
  bool giveUp(std::uint32_t joined);

 private:
  static std::uint64_t Pack(UnitBlock block);
  static UnitBlock Unpack(std::uint64_t word);
  // GUI side, under the table's lock, while no instance follows it.
  void start(int announced, int guess);

  std::atomic<int> announced_{0};
  std::atomic<int> guess_{0};
  std::atomic<int> largest_{0};
  std::atomic<std::uint64_t> unitBlock_{0};
  int users_ = 0;  // under the table's lock
};
