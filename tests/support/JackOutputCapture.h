#pragma once
// A JACK client of a test's own that captures two ports while the transport rolls: each
// sample that is not silence is kept with the transport frame it plays at (the frame of
// its cycle, as jack_transport_query gives it, plus its place in the cycle), as a person's
// recorder would stamp it. The process callback only fills room made beforehand.
#include <jack/jack.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace qtractortest {

class JackOutputCapture {
 public:
  struct Sample {
    long frame = 0;
    float left = 0, right = 0;
  };

  explicit JackOutputCapture(std::size_t capacity = 65536) : kept_(capacity), cycles_(capacity) {}
  JackOutputCapture(const JackOutputCapture&) = delete;
  JackOutputCapture& operator=(const JackOutputCapture&) = delete;
  ~JackOutputCapture() { Close(); }

  // Opens a client on `server` with two input ports and activates it.
  bool Open(const std::string& server, std::string* why);
  void Close();

  bool HasPort(const std::string& port) const;
  // Feeds the client's ports from `left` and `right`; false while the server has not made
  // both connections (a busy server's request can time out).
  bool Connect(const std::string& left, const std::string& right);
  // Moves the transport to frame 0 and starts it; Stop() stops it.
  void Roll();
  void Stop();

  // The first frame seen rolling (-1: none yet), the frame after the last cycle seen
  // rolling, and the cycles that did not follow the one before.
  long FirstFrame() const { return first_.load(std::memory_order_acquire); }
  long EndFrame() const { return end_.load(std::memory_order_acquire); }
  long Jumps() const { return jumps_.load(std::memory_order_acquire); }
  // Samples that found no room.
  long Lost() const { return lost_.load(std::memory_order_acquire); }
  std::vector<Sample> Kept() const;
  // The transport frame of each cycle seen rolling, in order (as many as there was room for).
  std::vector<long> Cycles() const;

 private:
  static int ProcessCallback(jack_nframes_t frames, void* self);
  void Process(jack_nframes_t frames);

  jack_client_t* client_ = nullptr;
  jack_port_t* left_ = nullptr;
  jack_port_t* right_ = nullptr;
  std::vector<Sample> kept_;
  std::atomic<std::size_t> count_{0};
  std::vector<long> cycles_;
  std::atomic<std::size_t> cycleCount_{0};
  std::atomic<long> first_{-1}, end_{-1}, jumps_{0}, lost_{0};
};

}  // namespace qtractortest
