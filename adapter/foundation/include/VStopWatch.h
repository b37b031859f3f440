#pragma once
// The high-resolution counter reading taken when the watch is made.
#include <cstdint>

#include "VObject.h"

namespace VFoundation {

class VStopWatch : public VObject {
 public:
  VStopWatch();
  ~VStopWatch() override;
  VStopWatch(const VStopWatch&) = delete;
  VStopWatch& operator=(const VStopWatch&) = delete;

  static VClass* StaticClass();
  // Once per process: the length of a counter tick from the counter frequency.
  static void InitializeClass();
  // Seconds per counter tick; 0.0 until known.
  static double TickSeconds();

  std::int64_t GetStartCount() const { return m_startCount; }

 private:
  std::int64_t m_startCount = 0;
};

}  // namespace VFoundation
