#pragma once
// The program names and the current program as the host reads them, published by the
// GUI side (under the instance's state lock) so that any thread reads them without
// that lock: the editor holds it while a pop-up menu waits for a person. Each name is
// read whole or read again, never half of one name and half of the next.
#include <array>
#include <atomic>

#include "ProgramRecord.h"
#include "PublishedText.h"

class PublishedProgramNames {
 public:
  // Writers are serialised by the caller.
  void publish(int index, const char* name);
  void setCurrent(int program) { current_.store(program, std::memory_order_release); }

  int current() const { return current_.load(std::memory_order_acquire); }
  // The name as last published, terminated; empty for an index out of range.
  void read(int index, char (&name)[kProgramNameBytes]) const;

 private:
  std::array<PublishedText<kProgramNameBytes>, kNumPrograms> entries_{};
  std::atomic<int> current_{0};
};
