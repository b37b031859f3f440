#pragma once
// A descriptor that a waiting thread polls next to its socket, so that another
// thread can end the wait at once.

namespace simunit {

class WakeSignal {
 public:
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  bool Valid() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  void Raise();
  void Reset();

 private:
  int fd_ = -1;
};

}  // namespace simunit
